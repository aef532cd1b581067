// The help text of zarazi-viewer and its keys, shared by its front end and the full command.
#include "Help.h"

#include <cstdio>

namespace ZARaziFrontEnd {

namespace {

// Both strings are shown as they stand, so the double spaces in entries such as "t  z  p" separate
// alternative keys and are part of the output. Entries appear in the order given here.
constexpr KeyHelp c_KeyHelp[] = {
    {"drag", "turn (or what t, z, p chose)"},
    {"Ctrl+drag", "zoom"},
    {"Shift+drag", "pan"},
    {"wheel", "zoom in and out"},
    {"t  z  p", "a plain drag turns, zooms, pans"},
    {"r", "reset the view"},
    {"s", "save the view as PNG"},
    {"h  ?", "show or hide these keys"},
    {"q  Esc", "quit"},
};

}  // namespace

std::span<const KeyHelp> KeyHelpLines() { return c_KeyHelp; }

// The key list is read through KeyHelpLines rather than typed into the text, so a key changed in
// the table changes here too.
void PrintViewerHelp() {
    // This text is itself the printf format, with no arguments: a literal percent sign in it would
    // have to be doubled. It ends with the heading of the key list, so the loop must come directly
    // after it.
    std::printf(
        "usage: zarazi-viewer [--scene NAME | --chart FILE.json] [--surface window|bitmap] [--size WxH]\n"
        "                     [--save-dir DIR] [--list] [--version]\n"
        "\n"
        "Shows a sample scene of zarazi-render, or the chart a chart file describes, in a window\n"
        "on the X display.\n"
        "  --scene NAME      the scene to show (default bar-chart; --list shows them all)\n"
        "  --chart FILE      the chart of a chart file (docs/chart-file.md); - reads it from\n"
        "                    standard input\n"
        "  --surface KIND    window: an OpenGL window (default); bitmap: the off-screen bitmap\n"
        "                    surface painted into the window\n"
        "  --size WxH        the window's client size (default the chart file's size, or 800x600)\n"
        "  --save-dir DIR    where s saves the view (default the current directory)\n"
        "  --list            print the scenes and exit\n"
        "  --version         print the version and exit\n"
        "\n"
        "Resting over an object shows its tooltip; objects with a link show a hand; a right click\n"
        "shows the keys in the view. Mouse and keys:\n");
    // Keys are padded to 12 characters, so "r" and "Shift+drag" both have their action start after
    // 15 characters. A longer key text would shift its own line only.
    for (const auto& k : KeyHelpLines()) std::printf("  %-12s %s\n", k.keys, k.action);
    std::printf(
        "The path of a saved view is printed.\n"
        "\n"
        "Exit codes: 0 done; 1 no window could be shown (no display, say); 2 bad usage or input (an\n"
        "unknown option, a bad value, a missing or malformed chart file), in one line on stderr.\n");
}

}  // namespace ZARaziFrontEnd
