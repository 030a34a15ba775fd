#include "XServer.h"

XServer::XServer(int width, int height, int depth) : XServer(width, height, depth, {}) {}

XServer::XServer(int width, int height, int depth, const std::vector<std::string>& options,
                 bool cookies, XServerKind kind)
    : XServerProcess(width, height, depth, options, cookies, kind), XWindows(Connection()),
      XCapture(Connection(), Name(), ClientEnvironment()), XInput(Connection()),
      evidence(std::make_unique<Evidence>("the windows of " + Name(), [this] {
          // Xlib ends the process when it loses its server, so that is asked first.
          const std::string ended = Ended();
          return ended.empty() ? WindowTree() : ended + "\n";
      }))
{}

XServer::~XServer() = default;
