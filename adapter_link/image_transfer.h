// Moves the dirty blocks of the memory image between console memory and the image.
#pragma once

#include "common/app_state.h"

// Told the failing code at most once per pass, as the pass's last action; may be null.
using PassFailureHandler = void (*)(StatusCode code);

// Each returns kStatusOk or the first failure, which it has also handed to onFailure.
StatusCode readDirtyBlocks(PassFailureHandler onFailure);
StatusCode writeDirtyBlocks(PassFailureHandler onFailure);
