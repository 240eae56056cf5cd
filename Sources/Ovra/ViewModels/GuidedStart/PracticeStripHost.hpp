#pragma once

namespace ovra {

class PracticeStrip;

// Whoever routes hot keys and swipes: while it holds a practice strip they drive that strip
// instead of the engine. After a change it must be told to register the hot keys again.
class PracticeStripHost {
public:
    virtual ~PracticeStripHost() = default;
    // None hands hot keys and swipes back to the engine.
    virtual void setPracticeStrip(PracticeStrip* practice) = 0;
    virtual void registerHotkeys() = 0;
};

}  // namespace ovra
