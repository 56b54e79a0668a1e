// The window's pixels at the three scales it is used at, against pictures kept in the tests'
// data: a change of how the window is built must not move a pixel. To remake the pictures
// after a change that means to move them, run the test with KORRIN_WRITE_WINDOW_PICTURES=1
// and look at them before committing.
#include "VexiloEditor.h"
#include "VexiloProcessor.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{
juce::File pictureFile (int width)
{
    return juce::File (KORRIN_TEST_DATA).getChildFile ("window").getChildFile ("window-" + juce::String (width) + ".png");
}

juce::Image windowAt (VexiloEditor& editor, int width)
{
    editor.setSize (width, width * 990 / 800);
    editor.timerCallback(); // as the window looks once it has followed the processor
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

/** How many pixels differ, and the first that does. */
std::pair<int, juce::Point<int>> difference (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    juce::Point<int> first{ -1, -1 };
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB() && count++ == 0)
                first = { x, y };
    return { count, first };
}
} // namespace

TEST (WindowPictures, EveryScaleKeepsItsPixels)
{
    const auto write = juce::SystemStats::getEnvironmentVariable ("KORRIN_WRITE_WINDOW_PICTURES", {}) == "1";
    auto processor = korrin::test::makePrepared();
    auto editor = std::make_unique<VexiloEditor> (*processor);
    for (const int width : { 400, 800, 1600 })
    {
        const auto picture = windowAt (*editor, width);
        const auto file = pictureFile (width);
        if (write)
        {
            file.deleteFile();
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (picture, out)) << file.getFullPathName();
            continue;
        }
        const auto kept = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (kept.isValid()) << file.getFullPathName();
        ASSERT_EQ (kept.getBounds(), picture.getBounds()) << width;
        const auto [count, first] =
            difference (picture.convertedToFormat (juce::Image::ARGB), kept.convertedToFormat (juce::Image::ARGB));
        if (count > 0)
        {
            const auto seen = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("window-" + juce::String (width) + "-now.png");
            seen.deleteFile();
            juce::FileOutputStream out (seen);
            juce::PNGImageFormat().writeImageToStream (picture, out);
            ADD_FAILURE() << count << " pixels differ at width " << width << ", the first at " << first.toString()
                          << "; the window now: " << seen.getFullPathName();
        }
    }
}
