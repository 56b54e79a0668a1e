// Waits for a top-level X window whose title contains NAME, saves a picture of it as PNG and
// fails when the window does not come or shows one flat colour (nothing painted). With
// --type, it first clicks the window at X,Y (its own pixels) and types KEYS into it (one key
// each character, through the X test extension), and PICTURE is optional.
//   korrin_window_shot [--wait SECONDS] [--type X,Y KEYS] NAME [PICTURE.png]
#include <juce_graphics/juce_graphics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <string>
#include <optional>
#include <thread>

namespace
{
std::optional<Window> findWindow (Display* display, Window window, const char* name)
{
    // The title's bytes whatever its type: JUCE's windows give it as UTF8_STRING, which
    // XFetchName does not read.
    XTextProperty title{};
    if (XGetWMName (display, window, &title) != 0 && title.value != nullptr)
    {
        const std::string text (reinterpret_cast<const char*> (title.value), title.nitems);
        const bool match = text.find (name) != std::string::npos;
        XFree (title.value);
        XWindowAttributes attributes;
        if (match && XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable)
            return window;
    }
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    std::optional<Window> found;
    if (XQueryTree (display, window, &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count && !found; ++i)
            found = findWindow (display, children[i], name);
        if (children != nullptr)
            XFree (children);
    }
    return found;
}

/** The window's pixels as the screen shows them (read from the root window, so a window that
    reaches past the screen's edge gives its visible part instead of an X error). */
juce::Image capture (Display* display, Window window)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return {};
    const auto root = DefaultRootWindow (display);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates (display, window, root, 0, 0, &x, &y, &child);
    const auto screen =
        juce::Rectangle<int> (DisplayWidth (display, DefaultScreen (display)), DisplayHeight (display, DefaultScreen (display)));
    const auto area = screen.getIntersection ({ x, y, attributes.width, attributes.height });
    if (area.isEmpty())
        return {};
    auto* pixels = XGetImage (display, root, area.getX(), area.getY(), (unsigned) area.getWidth(), (unsigned) area.getHeight(),
                              AllPlanes, ZPixmap);
    if (pixels == nullptr)
        return {};
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    for (int row = 0; row < area.getHeight(); ++row)
        for (int column = 0; column < area.getWidth(); ++column)
            image.setPixelAt (column, row, juce::Colour ((juce::uint32) XGetPixel (pixels, column, row)).withAlpha (1.0f));
    XDestroyImage (pixels);
    return image;
}

/** A click at (x, y) of `window`, then each character of `keys` pressed and let go there,
    as someone who clicks a window to give it the keyboard and types would. */
void type (Display* display, Window window, int x, int y, const char* keys)
{
    XRaiseWindow (display, window);
    XSetInputFocus (display, window, RevertToParent, CurrentTime);
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent (display, -1, rootX, rootY, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    for (const auto* c = keys; *c != 0; ++c)
    {
        const char name[2] = { *c, 0 };
        const auto code = XKeysymToKeycode (display, XStringToKeysym (name));
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        XSync (display, False);
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
}

bool flat (const juce::Image& image)
{
    const auto first = image.getPixelAt (0, 0);
    for (int row = 0; row < image.getHeight(); row += 3)
        for (int column = 0; column < image.getWidth(); column += 3)
            if (image.getPixelAt (column, row) != first)
                return false;
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    int wait = 0, arg = 1;
    const char* keys = nullptr;
    int clickX = 0, clickY = 0;
    if (argc > arg + 1 && std::strcmp (argv[arg], "--wait") == 0)
        wait = std::atoi (argv[arg + 1]), arg += 2;
    if (argc > arg + 2 && std::strcmp (argv[arg], "--type") == 0)
    {
        keys = argv[arg + 2];
        if (std::sscanf (argv[arg + 1], "%d,%d", &clickX, &clickY) != 2)
            keys = nullptr;
        arg += 3;
    }
    if (argc - arg != 2 && !(keys != nullptr && argc - arg == 1))
    {
        std::fprintf (stderr, "usage: korrin_window_shot [--wait SECONDS] [--type X,Y KEYS] NAME [PICTURE.png]\n");
        return 2;
    }
    const char* name = argv[arg];
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "no X display\n");
        return 2;
    }
    // Windows come and go while the tree is walked (Wine makes and drops helper windows):
    // a request about one that has gone fails, and the search goes on.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    std::optional<Window> window;
    for (int tenth = 0; tenth <= wait * 10 && !window; ++tenth)
    {
        window = findWindow (display, DefaultRootWindow (display), name);
        if (!window)
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    if (!window)
    {
        std::fprintf (stderr, "no window titled \"%s\" within %d s\n", name, wait);
        return 1;
    }
    // Give it a moment to paint after mapping.
    std::this_thread::sleep_for (std::chrono::seconds (2));
    if (keys != nullptr)
    {
        type (display, *window, clickX, clickY, keys);
        if (argc - arg == 1)
        {
            XCloseDisplay (display);
            return 0;
        }
    }
    const auto image = capture (display, *window);
    XCloseDisplay (display);
    if (image.isNull() || flat (image))
    {
        std::fprintf (stderr, "the window \"%s\" shows nothing\n", name);
        return 1;
    }
    juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[arg + 1]));
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (!out.openedOk() || !juce::PNGImageFormat().writeImageToStream (image, out))
    {
        std::fprintf (stderr, "cannot write %s\n", argv[arg + 1]);
        return 1;
    }
    std::printf ("window \"%s\": %d x %d\n", name, image.getWidth(), image.getHeight());
    return 0;
}
