/*
 * Paints a red-lit microphone into a Graphics context, back to front, so each layer covers the
 * ones before it. drawIllustration clips to the area and places a 148 by 290 capsule centred 300
 * right and 350 down from the area's corner. It then paints a wide glow, a flattened floor glow,
 * the waves, the stand and the capsule, and last a black fade over the area's right 150 units. The
 * solid parts share three colours and sideLight, so each part's shading falls off from right to
 * left.
 */
#include "Illustration.h"

namespace
{
const juce::Colour ember (120, 16, 8);
const juce::Colour rim (236, 62, 30);
const juce::Colour shadow (10, 2, 1);

// The light comes from the right, where the controls are: every lit edge is brightest on that side.
juce::ColourGradient sideLight (juce::Rectangle<float> body, juce::Colour lit, juce::Colour dark)
{
    // Both points share the top y, so colour depends on x only. The fill is `lit` at the right
    // edge and reaches `dark` 35% of the way in from the left, staying dark beyond it. For a body
    // at x 100 with width 200, the ramp runs from x 300 back to x 170.
    return { lit, body.getRight(), body.getY(), dark, body.getX() + body.getWidth() * 0.35f, body.getY(), false };
}

void drawGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour)
{
    juce::ColourGradient glow (colour, centre, colour.withAlpha (0.0f), centre.translated (radius, 0.0f), true);
    // The second point lies `radius` to the right, so the fill fades to transparent there. The
    // stop at 0.45 keeps only a third of the alpha, so the glow drops fast near the centre and
    // then trails off.
    glow.addColour (0.45, colour.withMultipliedAlpha (0.35f));
    g.setGradientFill (glow);
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
}

void drawWaves (juce::Graphics& g, juce::Point<float> centre)
{
    constexpr int waves = 5;

    for (int i = 0; i < waves; ++i)
    {
        // Each wave is wider, shorter, fainter and thinner than the last. The radii are 150, 194,
        // 238, 282 and 326, the half spans 0.52 down to 0.32 radians, the fades 1, 0.62, about
        // 0.38, 0.24 and 0.15, and the thicknesses 7 down to 3.
        const auto radius = 150.0f + 44.0f * (float) i;
        const auto halfSpan = 0.52f - 0.05f * (float) i;
        const auto fade = std::pow (0.62f, (float) i);
        const auto thickness = 7.0f - (float) i;

        // Arc angles count clockwise from twelve o'clock, so half pi faces right and three half pi
        // faces left. Each wave is drawn as a pair of arcs, one on either side.
        for (const auto facing : { juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi * 3.0f })
        {
            juce::Path arc;
            arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, facing - halfSpan, facing + halfSpan, true);

            juce::Path stroke;
            const juce::PathStrokeType type (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

            // The outer waves break up into dots: the sound dissolving into hush.
            if (i >= 2)
            {
                // A 1-unit dash with rounded caps comes out as a round dot. The gap grows to 10,
                // 18 and 26 for waves 2, 3 and 4.
                const float dashes[] { 1.0f, 10.0f + 8.0f * (float) (i - 2) };
                type.createDashedStroke (stroke, arc, dashes, 2);
            }
            else
            {
                type.createStrokedPath (stroke, arc);
            }

            g.setColour (rim.withAlpha (0.85f * fade));
            g.fillPath (stroke);
        }
    }
}

void drawStand (juce::Graphics& g, juce::Point<float> capsuleCentre)
{
    const auto x = capsuleCentre.x;

    // The yoke cradles the capsule from below and holds it at its sides.
    juce::Path yoke;
    // Going clockwise from half pi to three half pi passes six o'clock, giving the lower half
    // circle whose ends sit level 20 below the capsule's centre.
    yoke.addCentredArc (x, capsuleCentre.y + 20.0f, 112.0f, 112.0f, 0.0f,
                        juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi * 3.0f, true);
    juce::Path yokeBody;
    juce::PathStrokeType (13.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (yokeBody, yoke);

    // The stem's top is 130 below the capsule's centre, which is hidden inside the capsule's lower
    // end at 145. The yoke's bottom is at 132, so no gap shows.
    const juce::Rectangle<float> stem (x - 8.0f, capsuleCentre.y + 130.0f, 16.0f, 150.0f);
    const auto base = juce::Rectangle<float> (230.0f, 34.0f).withCentre ({ x, stem.getBottom() + 6.0f });

    for (const auto& part : { yokeBody, [&] { juce::Path p; p.addRoundedRectangle (stem, 4.0f); return p; }(),
                              [&] { juce::Path p; p.addEllipse (base); return p; }() })
    {
        g.setGradientFill (sideLight (part.getBounds(), ember, shadow));
        g.fillPath (part);
    }

    for (const auto side : { -112.0f, 112.0f })
    {
        const auto pivot = juce::Rectangle<float> (26.0f, 26.0f).withCentre ({ x + side, capsuleCentre.y + 20.0f });
        g.setGradientFill (sideLight (pivot, rim.withMultipliedBrightness (0.8f), shadow));
        g.fillEllipse (pivot);
    }

    // A thin highlight along the top of the base, where the light grazes it.
    g.setGradientFill (juce::ColourGradient (rim.withAlpha (0.0f), base.getX(), 0.0f, rim.withAlpha (0.7f), base.getRight(), 0.0f, false));
    juce::Path baseEdge;
    baseEdge.addCentredArc (base.getCentreX(), base.getCentreY(), base.getWidth() / 2.0f, base.getHeight() / 2.0f, 0.0f,
                            -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
    g.strokePath (baseEdge, juce::PathStrokeType (2.5f));
}

void drawCapsule (juce::Graphics& g, juce::Rectangle<float> capsule)
{
    // A corner radius of half the width gives the tall rectangle fully round ends.
    const auto corner = capsule.getWidth() / 2.0f;

    juce::Path body;
    body.addRoundedRectangle (capsule, corner);

    g.setGradientFill (sideLight (capsule, ember.withMultipliedBrightness (0.9f), shadow));
    g.fillPath (body);

    // The grille: fine horizontal bars, lit on the right, lost in shadow on the left.
    {
        // The clip ends with this block, so the rim stroke below is not cut down to its inner
        // half.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (body);
        g.setGradientFill (sideLight (capsule, rim.withAlpha (0.55f), rim.withAlpha (0.0f)));

        // A 2-unit bar every 11 units from 14 below the top. At height 290 that makes 26 bars,
        // their ends cut round by the clip.
        for (auto y = capsule.getY() + 14.0f; y < capsule.getBottom(); y += 11.0f)
            g.fillRect (juce::Rectangle<float> (capsule.getX(), y, capsule.getWidth(), 2.0f));

        // The band that joins the two halves of the grille.
        const juce::Rectangle<float> band (capsule.getX(), capsule.getCentreY() - 9.0f, capsule.getWidth(), 18.0f);
        g.setGradientFill (sideLight (band, rim.withMultipliedBrightness (0.9f), shadow));
        g.fillRect (band);
    }

    // Rim light down the capsule's right edge.
    g.setGradientFill (juce::ColourGradient (rim.withAlpha (0.0f), capsule.getCentreX(), 0.0f,
                                             rim.brighter (0.3f), capsule.getRight(), 0.0f, false));
    // The gradient is transparent left of the centre line, so the outline's stroke shows only on
    // the right.
    g.strokePath (body, juce::PathStrokeType (4.0f));
}
} // namespace

void drawIllustration (juce::Graphics& g, juce::Rectangle<float> area)
{
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area.toNearestInt());

    const auto capsule = juce::Rectangle<float> (148.0f, 290.0f).withCentre ({ area.getX() + 300.0f, area.getY() + 350.0f });
    const auto capsuleCentre = capsule.getCentre();

    drawGlow (g, capsuleCentre.translated (40.0f, 0.0f), 330.0f, ember.withAlpha (0.55f));

    // A pool of light on the floor under the stand, flattened into an ellipse.
    {
        const juce::Point<float> floor (capsuleCentre.x + 20.0f, capsuleCentre.y + 290.0f);
        juce::Graphics::ScopedSaveState flattened (g);
        // Squashes vertically to 22% about the floor point, which lies 290 below the capsule's
        // centre, near the base. The 260-radius glow becomes an ellipse 520 wide and about 114
        // tall.
        g.addTransform (juce::AffineTransform::scale (1.0f, 0.22f, floor.x, floor.y));
        drawGlow (g, floor, 260.0f, ember.withAlpha (0.6f));
    }

    drawWaves (g, capsuleCentre);
    drawStand (g, capsuleCentre);
    drawCapsule (g, capsule);

    // The picture sinks into the black ground before the lettering and controls begin.
    const auto fadeStart = area.getRight() - 150.0f;
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, fadeStart, 0.0f,
                                             juce::Colours::black, area.getRight(), 0.0f, false));
    g.fillRect (area.withLeft (fadeStart));
}
