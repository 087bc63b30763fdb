#include "simulator/datafiles/datafilemanager.h"

#include "simulator/app/messagelog.h"

int DataFileManager::ReadInputDataFile()
{
    (void)model_;
    PostLogError("Reading input data files is not supported yet");
    return 0;
}
