#pragma once

#include "Parameters.h"
#include "PluginEditor.h"

#include <gtest/gtest.h>

// A plug-in instance with its window open, driven the way the framework drives it on the message thread.

namespace juce
{
// The message loop's own step on Linux. The plug-in is built without modal loops, so
// MessageManager::runDispatchLoopUntil is not there; this is what it calls.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace editor_harness
{
// Delivers what the attachments posted from other threads, for about `milliseconds`.
inline void runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// A host makes the window it embeds visible; only then does it take the mouse.
inline juce::AudioProcessorEditor* shown (juce::AudioProcessorEditor* editor)
{
    editor->setVisible (true);
    return editor;
}

struct OpenEditor
{
    HushlingAudioProcessor processor;
    // Declared after the processor: the window always goes first, as in a host.
    std::unique_ptr<juce::AudioProcessorEditor> editor { shown (processor.createEditor()) };

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.parameters.getParameter (id); }
    float value (const juce::String& id) { return processor.parameters.getRawParameterValue (id)->load(); }

    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    // What the user would hit at a point of the window.
    template <typename ComponentType>
    ComponentType& componentAt (juce::Point<int> point)
    {
        auto* component = dynamic_cast<ComponentType*> (editor->getComponentAt (point));

        if (component == nullptr)
            throw std::runtime_error ("no such control at " + point.toString().toStdString());

        return *component;
    }
};

inline juce::Label& valueBoxOf (juce::Slider& knob)
{
    for (auto* child : knob.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return *label;

    throw std::runtime_error ("the knob has no value box");
}

// Mouse events as the framework delivers them to the component under the pointer, in window coordinates.
class SimulatedMouse
{
public:
    explicit SimulatedMouse (juce::Component& windowToDrive) : window (windowToDrive) {}

    void press (juce::Point<int> point, int clicks = 1)
    {
        target = window.getComponentAt (point);

        if (target == nullptr)
            throw std::runtime_error ("nothing to click at " + point.toString().toStdString());

        downPosition = toTarget (point);
        downTime = juce::Time::getCurrentTime();
        target->mouseDown (event (downPosition, clicks, false));
    }

    void dragTo (juce::Point<int> point) { target->mouseDrag (event (toTarget (point), 1, true)); }

    void release (juce::Point<int> point, int clicks = 1) { target->mouseUp (event (toTarget (point), clicks, false)); }

    void click (juce::Point<int> point)
    {
        press (point);
        release (point);
    }

    // The framework delivers the double-click after the second button release.
    void doubleClick (juce::Point<int> point)
    {
        click (point);
        press (point, 2);
        release (point, 2);
        target->mouseDoubleClick (event (downPosition, 2, false));
    }

private:
    juce::Point<float> toTarget (juce::Point<int> point) const
    {
        return target->getLocalPoint (&window, point).toFloat();
    }

    juce::MouseEvent event (juce::Point<float> position, int clicks, bool dragged) const
    {
        return { juce::Desktop::getInstance().getMainMouseSource(), position,
                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                 target, target, juce::Time::getCurrentTime(), downPosition, downTime, clicks, dragged };
    }

    juce::Component& window;
    juce::Component* target = nullptr;
    juce::Point<float> downPosition;
    juce::Time downTime;
};

// The knobs as the user meets them: where they turn, how far their dot travels, what a new instance shows.
struct Knob
{
    const char* name;
    const juce::String& parameterID;
    juce::Point<int> centre;
    const char* defaultText;
};

inline std::ostream& operator<< (std::ostream& out, const Knob& knob) { return out << knob.name; }

inline const std::vector<Knob>& knobs()
{
    static const std::vector<Knob> all {
        { "Clean", cleanID, { 545, 221 }, "60.00 %" },
        { "Speed", speedID, { 413, 271 }, "100.00 %" },
        { "Filter", filterID, { 677, 271 }, "120 Hz" },
    };
    return all;
}

inline std::string knobName (const testing::TestParamInfo<Knob>& info) { return info.param.name; }
} // namespace editor_harness
