#pragma once
// The pages of the "Run Properties" sheet and the sheet itself, on the
// user-interface layer (platform/ui). The method containers make and apply
// the method pages (simulator/model/intmethodcontainer.h); the sheet's
// builder is ShowRunPropertiesSheet (simulator/model/runproperties.h).

#include "platform/ui/propertysheet.h"
#include "simulator/dialogs/discretepages.h"
#include "simulator/dialogs/methodpages.h"
#include "simulator/dialogs/simulatorsheet.h"

using ui::CPropertyPage;
