/*
 * Sets up and runs the desktop application. It takes the per-session instance lock, then builds
 * the Qt application, the run loop, the defaults and the X11 pasteboard and workspace. It wires
 * these into the copy-paste controller and the application delegate, then runs Qt's event loop.
 * X11 events reach the pasteboard and workspace through socket notifiers, and again just before
 * the loop blocks. Finishing the launch, the command server and the quit path run as posts on the
 * run loop, so they happen inside the event loop.
 */
#include "linux/app/DesktopApplication.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBuffer>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/capture/AppDelegate.h"
#include "app/capture/ApplicationPeers.h"
#include "app/capture/CopyPasteController.h"
#include "app/command/CommandProcessor.h"
#include "app/model/DefaultStorePath.h"
#include "linux/http/CurlHttpClient.h"
#include "linux/qt/QtAlertPresenter.h"
#include "linux/qt/QtRunLoop.h"
#include "linux/qt/TerminationSignals.h"
#include "linux/session/CommandServer.h"
#include "linux/session/SingleInstanceLock.h"
#include "linux/sound/CanberraSoundPlayer.h"
#include "linux/x11/X11Pasteboard.h"
#include "linux/x11/X11Workspace.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoopMainQueuePoster.h"
#include "platform/SystemClock.h"
#include "platform/UserDefaults.h"
#include "platform/Warning.h"
#include "tern/Error.h"

namespace Quillbox {
namespace {

// How long quitting waits for a clipboard manager to take a copy of what we own.
constexpr auto kClipboardManagerTimeout = std::chrono::seconds(2);

// A Wayland session is recognised by XDG_SESSION_TYPE being exactly "wayland" or by a non-empty
// WAYLAND_DISPLAY.
bool isWaylandSession() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (type && std::string(type) == "wayland") || (wayland && *wayland);
}

// Our own icon: a clipboard with a quill-like stroke, drawn so that no image file must be found.
QIcon applicationIcon() {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x3b, 0x6e, 0xa8));
    painter.drawRoundedRect(10, 8, 44, 52, 6, 6);
    painter.setBrush(QColor(0xf4, 0xf1, 0xe8));
    painter.drawRoundedRect(15, 15, 34, 40, 3, 3);
    painter.setBrush(QColor(0x8a, 0x93, 0x9b));
    painter.drawRoundedRect(24, 4, 16, 9, 3, 3);
    painter.setPen(QPen(QColor(0x3b, 0x6e, 0xa8), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(21, 47, 43, 23);
    return QIcon(pixmap);
}

// The icon a desktop entry names, from the icon theme or its path, as PNG data for the history's
// application records (which keep 20 x 20).
ByteArray loadIcon(const std::string& iconName) {
    const QString name = QString::fromStdString(iconName);
    // A name starting with '/' is read as a file path; any other name is looked up in the current
    // icon theme. A name found in neither gives an empty result.
    const QIcon icon = name.startsWith('/') ? QIcon(name) : QIcon::fromTheme(name);
    if (icon.isNull()) {
        return {};
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The icon is rendered at 32 x 32 and encoded as PNG into the in-memory buffer.
    icon.pixmap(32, 32).save(&buffer, "PNG");
    return ByteArray(png.begin(), png.end());
}

}  // namespace

int runDesktopApplication(int argc, char** argv) {
    // Capture, exclusion and attribution need X11; on Wayland we run through XWayland.
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (isWaylandSession()) {
        printWarning(
            "this is a Wayland session: Quillbox sees only X11 windows, so it cannot attribute "
            "copies to, or exclude, Wayland applications");
    }

    std::unique_ptr<SingleInstanceLock> lock;
    const auto runtimeFolder = SingleInstanceLock::runtimeFolder();
    // acquire throws when the lock fails for a reason other than a running instance, and that
    // exits with 1. A null lock means another instance holds it, and that exits with 0.
    try {
        lock = SingleInstanceLock::acquire(runtimeFolder);
    } catch (const Tern::Error& error) {
        printWarning(error.message());
        return 1;
    }
    if (!lock) {
        std::puts("Quillbox already runs.");
        return 0;
    }

    // These static settings come before the QApplication object. With quit on last window closed
    // turned off, the application lives on with no window open until quit runs.
    QApplication::setApplicationName(QStringLiteral("Quillbox"));
    QApplication::setApplicationVersion(QString::fromLatin1(AppDelegate::kVersionString));
    QApplication::setDesktopFileName(QStringLiteral("quillbox"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication qtApplication(argc, argv);
    QApplication::setWindowIcon(applicationIcon());

    SystemClock clock;
    QtRunLoop runLoop(clock);
    // Main-queue work goes through this run loop. The poster is cleared after the event loop
    // returns, while the run loop still exists.
    Tern::Async::MainRunQueue::setPoster(std::make_shared<RunLoopMainQueuePoster>(runLoop));
    const auto defaults = UserDefaults::makeStandard();
    AppDelegate::registerFactoryDefaults(*defaults);
    defaults->registerDefaults(
        {{kMaximumClipboardTypeBytesKey,
          static_cast<std::int64_t>(X11Pasteboard::kDefaultMaximumTypeBytes)}});
    NotificationCenter notifications;
    QtAlertPresenter alerts(*defaults);
    CanberraSoundPlayer sounds;
    CurlHttpClient http(runLoop);

    std::unique_ptr<X11Pasteboard> pasteboard;
    std::unique_ptr<X11Workspace> workspace;
    try {
        // A stored limit of zero or less falls back to the pasteboard's default, so the pasteboard
        // never gets a zero bound.
        const auto limit = defaults->integerForKey(kMaximumClipboardTypeBytesKey);
        pasteboard = std::make_unique<X11Pasteboard>(X11Pasteboard::Options{
            .maximumTypeBytes = limit > 0 ? static_cast<std::size_t>(limit)
                                          : X11Pasteboard::kDefaultMaximumTypeBytes});
        workspace = std::make_unique<X11Workspace>(X11Workspace::Options{.iconLoader = loadIcon});
    } catch (const Tern::Error& error) {
        printWarning(error.message());
        return 1;
    }

    CopyPasteController controller({.runLoop = runLoop,
                                    .defaults = *defaults,
                                    .workspace = *workspace,
                                    .notifications = notifications,
                                    .alerts = alerts,
                                    .sounds = sounds,
                                    .pasteboard = *pasteboard,
                                    .storePath = defaultStorePath(),
                                    .http = &http,
                                    .pasteboardAnnouncesChanges = true});
    ApplicationPeers peers;
    bool quitting = false;
    // Declared before the delegate, whose quit callback calls it through this reference; it is
    // assigned once everything it uses exists.
    std::function<void()> quit;
    AppDelegate delegate(*defaults, alerts, controller, peers, [&] { quit(); });

    // A change of owner is polled at once rather than at the next tick.
    const auto pollNow = [&] {
        // Nothing is polled before launching has made the clipboard, or while its monitor is off.
        if (auto* clipboard = controller.clipboard(); clipboard && clipboard->monitor().isOn()) {
            clipboard->monitor().pollPasteboard();
        }
    };
    // The owner change is posted, so the poll runs from the loop and not inside the pasteboard's
    // event processing.
    pasteboard->setOnOwnerChange([&] { runLoop.post(pollNow); });
    QSocketNotifier clipboardEvents(pasteboard->fileDescriptor(), QSocketNotifier::Read);
    QObject::connect(&clipboardEvents, &QSocketNotifier::activated,
                     [&] { pasteboard->processEvents(); });
    QSocketNotifier workspaceEvents(workspace->fileDescriptor(), QSocketNotifier::Read);
    QObject::connect(&workspaceEvents, &QSocketNotifier::activated,
                     [&] { workspace->processEvents(); });
    // The poll timer sleeps while nothing changes, so events that a reply's wait took off a
    // socket must be handled before the loop sleeps too.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &workspaceEvents, [&] {
                         pasteboard->processEvents();
                         workspace->processEvents();
                     });

    quit = [&] {
        // Once a quit has passed the delegate, further calls (a second signal, a command) do
        // nothing. A quit the delegate declines leaves quitting false, so a later quit asks again.
        if (quitting) {
            return;
        }
        // A copy made just before the quit is taken in before the store saves.
        pasteboard->processEvents();
        pollNow();
        if (delegate.applicationShouldTerminate() != TerminateReply::Now) {
            return;
        }
        quitting = true;
        // Before the delegate shuts down, hands what this process owns on the clipboard to a
        // clipboard manager, waiting at most two seconds.
        pasteboard->saveToClipboardManager(kClipboardManagerTimeout);
        delegate.applicationWillTerminate();
        QApplication::quit();
    };
    // The signal callback only posts, so quit itself runs from the event loop.
    TerminationSignals terminationSignals([&](int) { runLoop.post([&] { quit(); }); });

    std::unique_ptr<CommandProcessor> commands;
    std::unique_ptr<CommandServer> commandServer;
    int status = 0;
    // Runs once the event loop has started. A failed launch ends the loop with 1 and also sets the
    // returned status to 1.
    runLoop.post([&] {
        if (!delegate.applicationDidFinishLaunching()) {
            status = 1;
            QApplication::exit(1);
            return;
        }
        // The command line is answered once the history is ready.
        commands = std::make_unique<CommandProcessor>(
            CommandProcessor::Environment{.context = controller.coreData()->managedObjectContext(),
                                          .defaults = *defaults,
                                          .runLoop = runLoop,
                                          .core = &controller,
                                          .isInstance = true,
                                          .storePath = defaultStorePath(),
                                          .quit = [&] { quit(); }});
        try {
            commandServer = std::make_unique<CommandServer>(
                runtimeFolder, [&](const nlohmann::ordered_json& request, const std::string& data) {
                    return commands->start(request, data);
                });
        } catch (const Tern::Error& error) {
            printWarning(error.message() + "; the command line cannot reach this instance");
        }
        // For whoever started us (scripts, the integration tests): copies count from here on.
        std::puts("quillbox: recording the clipboard");
        std::fflush(stdout);
    });
    const int loopStatus = QApplication::exec();
    // The server goes first because its callback uses the command processor. Both go before the
    // controller and the delegate they refer to.
    commandServer.reset();
    commands.reset();
    Tern::Async::MainRunQueue::setPoster(nullptr);
    // A failed launch's status takes precedence over the loop's.
    return status != 0 ? status : loopStatus;
}

}  // namespace Quillbox
