#pragma once

#include "engine/AudioEngine.h"

/** What the chain's tests drive behind the engine's block operations: one stereo sample through
    the effects and the master gain, with an input of the test's choosing instead of the voice. */
struct AudioEngineTestAccess
{
    static void processEffects (AudioEngine& e, float& left, float& right) noexcept { e.processEffects (left, right); }
};
