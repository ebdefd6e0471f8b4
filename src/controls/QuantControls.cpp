/*
 * Implements a clickable one-octave keyboard, a scale name label and a note source selector. For
 * the keyboard, followScale() turns the relative mask and the root into absolute pitch classes;
 * maybeRepaint() and paint() both call it, and paint() keeps a copy for the next comparison.
 * mouseDown() tests the rectangles paint() built, so a click before the first paint finds no key.
 * The selector gives its box two callbacks, one listing the matrix's note sources and one routing
 * the chosen source.
 */
#include "controls/QuantControls.h"

#include "controls/TargetView.h"
#include "controls/Theme.h"
#include "modulation/ModMatrix.h"
#include "modulation/Scale.h"
#include "parameters/params.h"

namespace
{
/** The black keys' positions: on the borders between white keys 0|1, 1|2, 3|4, 4|5 and 5|6. */
constexpr int black_positions[] = { 1, 2, 4, 5, 6 };
} // namespace

//==============================================================================
QuantKey::QuantKey (ContextAdapter context, juce::String rootId)
    : ctx (std::move (context)), paramId (std::move (rootId))
{
    // Without a matrix rootGetter stays empty, and followScale() then leaves root as it is.
    if (ctx.matrix != nullptr)
        rootGetter = ctx.matrix->getModulatedParameterGetter (paramId);

    for (auto& led : leds)
    {
        led = std::make_unique<LED> (juce::Colour (0xffff0000));
        // A lamp sits in the middle of its key: a click on it belongs to the key.
        led->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*led);
    }
}

QuantKey::~QuantKey() = default;

// Adding 12 after the first remainder and reducing again gives 0 to 11 for either sign: -1 becomes
// 11 and 14 becomes 2.
int QuantKey::pitchClassOf (int note) noexcept
{
    // C++'s remainder keeps the sign of the note: -1 % 12 is -1, not b.
    return ((note % 12) + 12) % 12;
}

void QuantKey::followScale()
{
    // Inside the write window the audio thread is changing the root's modulated value.
    if (rootGetter && ! TargetView (ctx.matrix, paramId).isBeingWritten())
        root = (int) rootGetter();

    // A starting mask of 0 differs from lastMask's -1, so the first pass builds the set.
    if (mask != lastMask || root != lastRoot)
    {
        inScale.fill (false);

        // Bit k stands for root + k, wrapped into the octave: mask 5 has bits 0 and 2, which with
        // root 11 marks pitch classes 11 and 1. A mask of 0 leaves every key unmarked.
        if (mask > 0)
            for (int k = 0; k < 12; ++k)
                if ((mask >> k) & 1)
                    inScale[(size_t) pitchClassOf (root + k)] = true;

        lastMask = mask;
        lastRoot = root;
    }
}

void QuantKey::maybeRepaint()
{
    followScale();
    updateLamps (false);
    updateLamps (true);

    for (auto& led : leds)
        led->maybeRepaint();

    // A new theme repaints the whole editor.
    if (! painted || inScale != drawnScale)
        repaint();
}

void QuantKey::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto kw = W / 7.0f;
    const auto s = (int) (kw / 3.2f);

    // At width 224 a key is 32 wide and a lamp 10, so the first lamp starts at x = 11. Starting at
    // 0.73 H keeps these lamps below the black keys, which end at 0.6 H.
    for (int k = 0; k < 7; ++k)
        leds[(size_t) whiteKeys[(size_t) k]]->setBounds ((int) ((float) k * kw + kw / 2.0f - (float) s / 2.0f),
                                                         (int) (0.73f * H), s, s);

    // Position k is a border between white keys, so the lamp is centred on k * kw. The table index
    // is one less: position 1 is blackKeys[0], pitch class 1.
    for (int k : black_positions)
        leds[(size_t) blackKeys[(size_t) k - 1]]->setBounds ((int) ((float) k * kw - (float) s / 2.0f),
                                                             (int) (0.32f * H), s, s);

    // The lines as Graphics::drawLine draws them at thickness 2, in the order they are drawn.
    const auto bw = kw / 3.1f;
    const auto bh = 0.6f * H;
    const auto line = [] (float x1, float y1, float x2, float y2) {
        juce::Path p;
        p.addLineSegment ({ x1, y1, x2, y2 }, 2.0f);
        return p;
    };

    dividers.clear();
    // These borders have a black key above them and start at its lower edge; border 3 has none and
    // runs the full height.
    for (int k : { 1, 2, 4, 5, 6 })
        dividers.push_back (line ((float) k * kw, bh, (float) k * kw, H));
    dividers.push_back (line (3.0f * kw, 0.0f, 3.0f * kw, H));

    blackKeyEdges.clear();
    for (int k : black_positions)
    {
        const auto x = (float) k * kw;
        blackKeyEdges.push_back (line (x - bw, 0.0f, x - bw, bh));
        blackKeyEdges.push_back (line (x + bw, 0.0f, x + bw, bh));
        blackKeyEdges.push_back (line (x - bw, bh, x + bw, bh));
    }
}

// One call sets either the seven white keys' lamps or the five black keys' lamps, so it takes both
// calls to move the light from one group to the other.
void QuantKey::updateLamps (bool blackKeysOnly)
{
    const auto lampFor = [this] (int pitchClass) {
        auto& led = *leds[(size_t) pitchClass];

        // A note outside 0..11 names no key: every lamp goes off rather than indexing past them.
        if (pitchClass == activeNote)
            led.turnOn();
        else
            led.turnOff();
    };

    if (blackKeysOnly)
    {
        for (int k : black_positions)
            lampFor (blackKeys[(size_t) k - 1]);
    }
    else
    {
        for (int pitchClass : whiteKeys)
            lampFor (pitchClass);
    }
}

void QuantKey::paint (juce::Graphics& g)
{
    auto& theme = currentTheme (ctx);
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto kw = W / 7.0f;
    const auto bw = kw / 3.1f;
    const auto bh = 0.6f * H;

    // A paint can come between two passes of maybeRepaint(), so the scale is brought up to date
    // before it is recorded as drawn.
    followScale();
    drawnScale = inScale;
    painted = true;

    const auto keyFill = [&] (int pitchClass) {
        return inScale[(size_t) pitchClass] ? theme.quantKeyColour() : theme.background();
    };

    g.setColour (theme.detailing());
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, W, H), 2.0f);

    std::vector<KeyRect> whites;

    for (int k = 0; k < 7; ++k)
    {
        const auto x = (float) k * kw;
        const auto pitchClass = whiteKeys[(size_t) k];
        whites.push_back ({ { x, 0.0f, kw, H }, pitchClass });
        g.setColour (keyFill (pitchClass));
        g.fillRect (juce::Rectangle<float> (x + 1.0f, 1.0f, juce::jmax (0.0f, kw - 2.0f), juce::jmax (0.0f, H - 2.0f)));
    }

    g.setColour (theme.detailing());

    for (const auto& divider : dividers)
        g.fillPath (divider);

    updateLamps (false);

    keyRects.clear();

    for (int k : black_positions)
    {
        const auto x = (float) k * kw;
        const auto pitchClass = blackKeys[(size_t) k - 1];
        keyRects.push_back ({ { x - bw, 0.0f, 2.0f * bw, bh }, pitchClass });
        g.setColour (keyFill (pitchClass));
        g.fillRect (juce::Rectangle<float> (x - bw + 1.0f, 1.0f, juce::jmax (0.0f, 2.0f * bw - 2.0f),
                                            juce::jmax (0.0f, bh - 2.0f)));
    }

    g.setColour (theme.detailing());

    for (const auto& edge : blackKeyEdges)
        g.fillPath (edge);

    updateLamps (true);

    // White rectangles span the full height and overlap the black ones. Appending them last lets
    // mouseDown() find the black key first.
    keyRects.insert (keyRects.end(), whites.begin(), whites.end());
}

void QuantKey::mouseDown (const juce::MouseEvent& e)
{
    for (const auto& key : keyRects)
    {
        if (! key.area.contains (e.position))
            continue;

        if (userMode)
        {
            // The step is the distance above the root, the reverse of followScale(): with root 9,
            // a click on pitch class 0 gives -9, which wraps to 3.
            if (onKeyClick)
                onKeyClick (pitchClassOf (key.pitchClass - root));

            repaint();
        }

        return;
    }
}

//==============================================================================
ScaleLabel::ScaleLabel (ContextAdapter context) : ctx (std::move (context))
{
    for (const auto& scale : scales_init_list)
        scaleNames.push_back (scale.name);
}

void ScaleLabel::resized()
{
    font = currentTheme (ctx).getFont (0.4f * (float) getHeight());
}

void ScaleLabel::maybeRepaint()
{
    // A new theme repaints the whole editor.
    if (! painted || text != drawnText)
        repaint();
}

void ScaleLabel::paint (juce::Graphics& g)
{
    auto& theme = currentTheme (ctx);
    // Recorded so that maybeRepaint() can tell when the owner has written a different text.
    drawnText = text;
    painted = true;

    g.setColour (theme.textColour());
    g.setFont (font);
    layout.drawFittedText (g, font, text, getLocalBounds(), juce::Justification::centred, 2);
}

//==============================================================================
NoteTarget::NoteTarget (ContextAdapter context)
    : ModDragTarget (&box), ctx (std::move (context)), box (ctx, "Note", ButtonLocation::Middle)
{
    box.textScale = 0.21f;
    addAndMakeVisible (box);

    // A cable dropped here replaces the note route instead of adding a second one.
    box.getProperties().set (ModDragTarget::replaceProperty, "true");
    setDragParamID (MIDI_PITCH.getParamID());

    auto* matrix = ctx.matrix;

    // Captures the matrix pointer, not the component, and asks for the sources at each call
    // instead of keeping a list. Without a matrix the list is empty.
    box.getOptions = [matrix] {
        return matrix != nullptr ? matrix->getNoteSources() : std::vector<juce::String>();
    };

    // The menu runs its action after it closes, by which time the editor may be gone.
    box.makeAction = [safeThis = juce::Component::SafePointer<NoteTarget> (this), matrix] (juce::String name) {
        return std::function<void()> ([safeThis, matrix, name] {
            if (safeThis == nullptr)
                return;

            // The box takes the chosen name first, whether or not there is a matrix to route it
            // in.
            safeThis->box.setSourceID (name);

            if (matrix != nullptr)
                matrix->setOrUpdateRouting (true, name, MIDI_PITCH.getParamID(), -1);

            safeThis->repaint();
        });
    };
}

void NoteTarget::setSourceID (juce::String sourceId)
{
    box.setSourceID (sourceId);
}

void NoteTarget::resized()
{
    box.setBounds (getLocalBounds());
}
