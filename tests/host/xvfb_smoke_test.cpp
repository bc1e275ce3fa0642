/*
 * Runs the built program on a private Xvfb server and looks at its window from outside, as a
 * second X client. The display class finds a free display number, starts the server and keeps one
 * xcb connection, which its query methods share; they may be called only after a successful start.
 * The test points the program at that display, waits for its window, checks geometry, title and
 * stacking state, then asks it to close and expects exit code 0. Without Xvfb the test is skipped.
 */
#include "support/wait_until.h"
#include "program_runner.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {
// xcb allocates replies with malloc and leaves them to the caller, so they must go back through
// free, not delete.
struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// A virtual X server on a display number nobody uses, ended with the test.
class VirtualDisplay
{
public:
    // Used both for the server's screen (1024x768x24) and for the window size the test expects.
    static constexpr int width = 1024;
    static constexpr int height = 768;

    bool start(const QString &xvfb)
    {
        // Tries displays 91 to 139. A lock file or a socket marks a number as taken, but another
        // server can still claim it between this check and the start.
        for (int number = 91; number < 140; ++number) {
            const QString lock = QStringLiteral("/tmp/.X%1-lock").arg(number);
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            if (QFileInfo::exists(lock) || QFileInfo::exists(socket))
                continue;
            _server = std::make_unique<QProcess>();
            _server->start(xvfb, {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"), QStringLiteral("0"),
                                  QStringLiteral("%1x%2x24").arg(width).arg(height), QStringLiteral("-nolisten"),
                                  QStringLiteral("tcp")});
            if (!_server->waitForStarted())
                return false;
            // Must be set before the wait below, because connect() derives the socket path from
            // it.
            _name = QStringLiteral(":%1").arg(number);
            // Ready once it accepts a client; gone when another server took the number first.
            const bool ready = waitUntil([&] { return connect() || _server->state() == QProcess::NotRunning; });
            // The wait also ends when the server has exited, so the connection is what tells
            // success from a lost number.
            if (ready && _connection)
                return true;
            // Clears the failed server and any connection before the next number is tried.
            stop();
        }
        return false;
    }

    // Can be called repeatedly: start() calls it after a failed attempt and the destructor calls
    // it again, so both members are cleared once released. The client disconnects before its
    // server is ended.
    void stop()
    {
        if (_connection)
            xcb_disconnect(_connection);
        _connection = nullptr;
        if (_server) {
            _server->terminate();
            // A server that ignores the polite request for 5 seconds is killed; the second wait
            // collects it before the process object is destroyed.
            if (!_server->waitForFinished(5000))
                _server->kill();
            _server->waitForFinished();
        }
        _server.reset();
    }

    ~VirtualDisplay() { stop(); }

    [[nodiscard]] const QString &name() const { return _name; }
    [[nodiscard]] xcb_connection_t *connection() const { return _connection; }
    // Root window of the first screen; needs a live connection.
    [[nodiscard]] xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(_connection)).data->root; }

    xcb_atom_t atom(const char *name) const
    {
        // The 0 means the atom is created if the server does not know it yet, so XCB_ATOM_NONE
        // comes back only when the request fails.
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(_connection, xcb_intern_atom(_connection, 0, std::strlen(name), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    QByteArray property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const
    {
        // The length counts 32-bit units, so at most 4096 bytes are read. A property that is
        // absent or of another type gives an empty array, like a failed request.
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            _connection, xcb_get_property(_connection, 0, window, property, type, 0, 1024), nullptr));
        if (!reply)
            return {};
        return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    // The mapped top-level window with this title.
    std::optional<xcb_window_t> findViewable(const QByteArray &title) const
    {
        // Looks at direct children of the root only. That is where top-level windows stay here, as
        // no window manager is started to put frames around them.
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(_connection, xcb_query_tree(_connection, root()), nullptr));
        if (!tree)
            return std::nullopt;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (property(children[i], atom("_NET_WM_NAME"), atom("UTF8_STRING")) != title)
                continue;
            // A titled window may not be mapped yet, or may vanish between the two requests;
            // either way the search goes on.
            Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
                _connection, xcb_get_window_attributes(_connection, children[i]), nullptr));
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                return children[i];
        }
        return std::nullopt;
    }

    // What a window manager sends when the user closes a window.
    void requestClose(xcb_window_t window) const
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        // With an empty event mask the server delivers the event to the client that created the
        // window.
        xcb_send_event(_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        // xcb buffers requests; without the flush the close request could stay unsent while the
        // test waits for the program to end.
        xcb_flush(_connection);
    }

private:
    // One connection attempt, repeated by the wait in start(). The member is set only on success,
    // so a failed attempt leaves it null.
    bool connect()
    {
        // Drops the colon from the name: ":91" leads to the socket X91.
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + _name.mid(1)))
            return false;
        xcb_connection_t *connection = xcb_connect(_name.toLatin1().constData(), nullptr);
        // xcb_connect returns an object even on failure, so the error has to be asked for and the
        // object released.
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return false;
        }
        _connection = connection;
        return true;
    }

    std::unique_ptr<QProcess> _server;
    QString _name;
    xcb_connection_t *_connection = nullptr;
};
} // namespace

TEST(TilloZantoOnX11, FullScreenTopMostWindowThatEndsWithZeroOnClose)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install_deps.sh installs it); no X11 smoke test";

    VirtualDisplay display;
    ASSERT_TRUE(display.start(xvfb)) << "Xvfb did not start on any free display";

    // Destruction runs in reverse order: on an early return the program ends first, then its data
    // folder goes, then the display.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("TILLO_ZANTO_DATA_DIR"), home.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(ProgramCopy::builtProgram(), {});
    ASSERT_TRUE(program.waitForStarted());

    std::optional<xcb_window_t> window;
    const bool shown = waitUntil([&] {
        window = display.findViewable("Tillo ZANTO");
        // A program that ends early stops the wait at once, so the assertion below must check the
        // window as well.
        return window.has_value() || program.state() == QProcess::NotRunning;
    });
    ASSERT_TRUE(shown && window) << "no window; stderr: " << program.readAllStandardError().toStdString();

    // The screen is not the size the program asks for: the window follows the screen.
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(display.connection(), xcb_get_geometry(display.connection(), *window), nullptr));
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->x, 0);
    EXPECT_EQ(geometry->y, 0);
    EXPECT_EQ(geometry->width, VirtualDisplay::width);
    EXPECT_EQ(geometry->height, VirtualDisplay::height);
    EXPECT_EQ(display.property(*window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING), QByteArray("Tillo ZANTO"));

    const QByteArray states = display.property(*window, display.atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    const xcb_atom_t above = display.atom("_NET_WM_STATE_ABOVE");
    bool onTop = false;
    // The property is a packed list of 4-byte atoms: 8 bytes hold two, read at offsets 0 and 4.
    // Copying avoids relying on the alignment of the byte array.
    for (qsizetype i = 0; i + 4 <= states.size(); i += 4) {
        xcb_atom_t state;
        std::memcpy(&state, states.constData() + i, sizeof(state));
        onTop = onTop || state == above;
    }
    EXPECT_TRUE(onTop);

    const QString import = QStandardPaths::findExecutable(QStringLiteral("import"));
    if (!import.isEmpty()) {
        const QString screenshot = qEnvironmentVariable("ZANTO_BUILD_DIR") + QStringLiteral("/host_screenshot.png");
        // An old picture would satisfy the size check even if this capture wrote nothing.
        QFile::remove(screenshot);
        QProcess capture;
        QProcessEnvironment captureEnvironment = QProcessEnvironment::systemEnvironment();
        captureEnvironment.insert(QStringLiteral("DISPLAY"), display.name());
        capture.setProcessEnvironment(captureEnvironment);
        capture.start(import, {QStringLiteral("-window"), QStringLiteral("root"), screenshot});
        EXPECT_TRUE(capture.waitForFinished(30000));
        EXPECT_GT(QFileInfo(screenshot).size(), 0);
    }

    display.requestClose(*window);
    ASSERT_TRUE(program.waitForFinished(30000)) << "the program did not end after its window was closed";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}
