#include "Kwin.h"

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

Kwin::Kwin(const XServer& server, int scale)
    : scale(scale), socket("quorvath-kwin-" + std::to_string(getpid()))
{
    const std::string program = runtimeDir.Path() + "/kwin_wayland";
    std::filesystem::copy_file("/usr/bin/kwin_wayland", program);
    SpawnOptions options;
    options.env = {"DISPLAY=" + server.Name(),  "XDG_RUNTIME_DIR=" + runtimeDir.Path(),
                   "HOME=" + runtimeDir.Path(), bus.Environment(),
                   "WAYLAND_DISPLAY",           "XDG_CONFIG_HOME"};
    const std::string log = runtimeDir.Path() + "/kwin.log";
    options.out = Stream::File;
    options.outFile = log;
    options.err = Stream::Stdout;
    options.ownGroup = true;
    process = Spawn({program, "--x11-display", server.Name(), "--socket", socket, "--width",
                     std::to_string(kWidth), "--height", std::to_string(kHeight), "--scale",
                     std::to_string(scale), "--no-lockscreen", "--no-global-shortcuts",
                     "--no-kactivities"},
                    options);
    evidence = LogEvidence("kwin_wayland", process, log);
    WaitUntilListening("kwin_wayland", process, runtimeDir.Path() + "/" + socket);

    std::ofstream(runtimeDir.Path() + "/maximize.js")
        << "for (const window of workspace.clientList()) {\n"
        << "    if (window.caption === \"Quorvath\") {\n"
        << "        window.setMaximize(true, true);\n"
        << "    }\n"
        << "}\n";
}

void Kwin::Kill()
{
    process.Stop(SIGKILL);
}

Kwin::~Kwin()
{
    evidence.reset();
    process.Stop(SIGTERM, 10);
}

Compositor Kwin::Described() const
{
    Compositor compositor;
    compositor.name = "kwin_wayland";
    compositor.clientEnvironment = {"WAYLAND_DISPLAY=" + socket,
                                    "XDG_RUNTIME_DIR=" + runtimeDir.Path()};
    compositor.width = kWidth;
    compositor.height = kHeight;
    compositor.scale = scale;
    compositor.titleBar = 37;
    compositor.closeFromRight = 19;
    compositor.closeFromBottom = 18;
    compositor.parkX = kWidth - 20;
    compositor.parkY = kHeight - 20;
    const std::string send = bus.Environment() +
                             " dbus-send --session --print-reply --dest=org.kde.KWin /Scripting "
                             "org.kde.kwin.Scripting.";
    compositor.notSanitizedBesideX = "LeakSanitizer's tracer crashes (SIGSEGV) in its check at "
                                     "the program's exit on kwin_wayland with DISPLAY offered";
    compositor.maximizeCommand =
        send + "loadScript string:" + runtimeDir.Path() + "/maximize.js && " + send + "start";
    return compositor;
}
