#pragma once

#include <atomic>

/** The write window of a modulation target.

    The audio thread opens it at block start for every target an active route writes and closes
    it at block end; a control on the message thread shows a target's modulated value only while
    the window is closed, so it never picks up a value in the middle of a block.

    Holders are owned and destroyed as TargetParameterInfo, never through this base, so the
    destructor is protected rather than virtual.
*/
class Wire
{
public:
    Wire() = default;
    Wire (const Wire&) = delete;
    Wire& operator= (const Wire&) = delete;

    /** Opens the window: the audio thread is about to write this target in the current block. */
    virtual void startWriting() { writing.exchange (true); }

    /** Closes the window at block end. */
    virtual void endWriting() { writing.store (false); }

    /** The block size given to the matrix's prepareToPlay; 0 before. */
    int blockSize = 0;
    /** True while the audio thread writes the target's modulated value. */
    std::atomic<bool> writing { false };

protected:
    ~Wire() = default;
};
