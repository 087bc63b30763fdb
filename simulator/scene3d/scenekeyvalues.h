#pragma once
// The values of the whole-number keys of the scenery blocks (the scene's
// keys and every object class's): switches, enumerations, the number of
// duplicates and the colours. A strict reader (an experiment's scene, a
// scenery file) refuses a value outside them with its line; the writer
// (SceneryWriter) writes each key within them, so that a scene holding a
// value no reader takes (a render quality from the profile, a count from
// a dialog) is still written as one that reads back.

#include <vector>

#include "simulator/experiment/keyvalues.h"

const std::vector<KeyValues>& SceneKeyValues();
