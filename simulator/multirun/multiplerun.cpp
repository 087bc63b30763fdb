#include "simulator/multirun/multiplerun.h"

void CMultipleRun::Run()
{
    (void)model_;
    throw "Multiple runs are not supported yet";
}
