// runDesktopApplication: Quillbox on the real desktop: the store at its XDG place, capture of the
// X11 clipboard, the application in front from the window manager, sounds and alerts, all driven
// by Qt's event loop, one instance per user session.
//
// SIGINT and SIGTERM quit the way the user's quit does (everything saved). Call
// TerminationSignals::blockInThisProcess() first, before any thread starts.
//
// Answers the process's exit status: 0 after a quit, and also when another instance already runs
// (it says so); 1 when the display, the instance lock or the store cannot be opened.
#pragma once

namespace Quillbox {

// The setting that bounds the bytes read from the clipboard for one type.
inline constexpr char kMaximumClipboardTypeBytesKey[] = "MaximumClipboardTypeBytes";

int runDesktopApplication(int argc, char** argv);

}  // namespace Quillbox
