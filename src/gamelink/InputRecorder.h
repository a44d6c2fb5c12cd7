#pragma once

#include "settings/ButtonMap.h"

namespace wisp {

// Where key injection notes the inputs it sends while the training dummy's recording runs.
class InputRecorder {
public:
    virtual ~InputRecorder() = default;
    virtual bool recordingActive() const = 0;
    // One injected input (already translated to the dummy's binding); `up` for a release.
    virtual void recordInput(const ButtonMap& mappedButton, bool up) = 0;
};

} // namespace wisp
