/*
 * Starts a private copy of kwin_wayland on its own session bus and returns once its Wayland socket
 * takes connections. The bus member is up before the constructor's body runs, so its address can
 * go into the compositor's environment. The constructor also leaves a script in the runtime
 * folder, which the shell command built by Described loads over that same bus.
 */
#include "Kwin.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

Kwin::Kwin(const XServer& server, int scale)
    : NestedCompositor("kwin", kOutputWidth, kOutputHeight, scale),
      socket("quorvath-kwin-" + std::to_string(getpid()))
{
    const std::string folder = runtimeDir.Path();
    const std::string program = folder + "/kwin_wayland";
    // copy_file takes the contents and permission bits along, but not the file capability.
    std::filesystem::copy_file("/usr/bin/kwin_wayland", program);
    running.emplace(
        "kwin_wayland",
        std::vector<std::string>{program, "--x11-display", server.Name(), "--socket", socket,
                                 "--width", std::to_string(width), "--height",
                                 std::to_string(height), "--scale", std::to_string(scale),
                                 "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities"},
        std::vector<std::string>{"DISPLAY=" + server.Name(), "XDG_RUNTIME_DIR=" + folder,
                                 "HOME=" + folder, bus.Environment(), "WAYLAND_DISPLAY",
                                 "XDG_CONFIG_HOME"},
        folder, folder + "/" + socket);
    // Written after the start, as KWin reads it only when maximizeCommand runs. The temporary
    // stream closes the file at the end of this statement.
    std::ofstream(folder + "/maximize.js") << "for (const window of workspace.clientList()) {\n"
                                           << "    if (window.caption === \"Quorvath\") {\n"
                                           << "        window.setMaximize(true, true);\n"
                                           << "    }\n"
                                           << "}\n";
}

Compositor Kwin::Described() const
{
    Compositor compositor = Describe("kwin_wayland", socket);
    compositor.titleBar = 37;
    compositor.closeFromRight = 19;
    compositor.closeFromBottom = 18;
    // Ends in "Scripting." so that a method name completes it. The bus assignment holds for one
    // command only, so both calls carry it; && runs start only if loadScript succeeded.
    const std::string send = bus.Environment() +
                             " dbus-send --session --print-reply --dest=org.kde.KWin /Scripting "
                             "org.kde.kwin.Scripting.";
    compositor.maximizeCommand =
        send + "loadScript string:" + runtimeDir.Path() + "/maximize.js && " + send + "start";
    compositor.notSanitizedBesideX = "LeakSanitizer's tracer crashes (SIGSEGV) in its check at "
                                     "the program's exit on kwin_wayland with DISPLAY offered";
    return compositor;
}
