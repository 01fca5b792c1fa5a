// Moves the dirty blocks of the memory image between console memory and the image.
#pragma once

#include "common/app_state.h"

// Told the failing code at most once per pass, as the pass's last action; may be null.
using PassFailureHandler = void (*)(StatusCode code);

// Each returns kStatusOk or the first failure, which it has also handed to onFailure.
StatusCode readDirtyBlocks(PassFailureHandler onFailure);
StatusCode writeDirtyBlocks(PassFailureHandler onFailure);

// Asked before each block's conversation, never during one: true ends the pass there.
struct PassStop {
  bool (*requested)(void* context) = nullptr;
  void* context = nullptr;
};

// The passes above, ended early when `stop` asks for it: kStatusOk with `stopped` set, the
// blocks before the stop moved and the rest of the image as it was. `stopped` is false
// otherwise, failures included.
StatusCode readDirtyBlocks(PassFailureHandler onFailure, const PassStop& stop, bool& stopped);
StatusCode writeDirtyBlocks(PassFailureHandler onFailure, const PassStop& stop, bool& stopped);
