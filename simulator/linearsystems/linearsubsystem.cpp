#include "simulator/linearsystems/linearsubsystem.h"

LinearSubSystem::LinearSubSystem(std::string n, int allowed)
    : name(std::move(n)), system(std::make_unique<LinearSystem>()), rootLocusAllowed(allowed)
{
    ResetToUnity();
}

void LinearSubSystem::ResetToUnity()
{
    double one[] = {1.0}, alsoOne[] = {1.0};
    system->SetTransferPolynoms(one, alsoOne, 0, 0);
}
