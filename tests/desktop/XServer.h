#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Failure.h"
#include "XCapture.h"
#include "XInput.h"
#include "XServerProcess.h"
#include "XWindows.h"

// A private X server as the tests use it: its process and cookies (XServerProcess.h), its
// windows (XWindows.h), their captures (XCapture.h) and input (XInput.h), all through the
// one connection; its window tree goes to failures.
class XServer : public XServerProcess, public XWindows, public XCapture, public XInput {
public:
    // An Xvfb with a screen of width x height pixels of the given depth.
    explicit XServer(int width = 1024, int height = 768, int depth = 24);
    // The same, with the server's own options after it ("-extension", "GLX" leaves an
    // extension out, "+iglx" allows indirect GLX). With cookies, the server takes only the
    // clients that show its cookie (-auth), as a desktop's does; the test's own
    // connection, its captures and ClientEnvironment show it. An Xephyr gets an Xvfb of
    // its own to show its screen on.
    XServer(int width, int height, int depth, const std::vector<std::string>& options,
            bool cookies = false, XServerKind kind = XServerKind::Xvfb);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

private:
    std::unique_ptr<Evidence> evidence;
};
