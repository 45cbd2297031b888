// The windows of one app id closed, for Kestrune alone: mutter lets no client close
// another's Wayland windows, so this offers it on the session bus, from inside the shell.
// Only a Wayland client's windows are closed: mutter answers the close of an X11 window
// without WM_DELETE_WINDOW by killing its client, which may be the whole browser, and
// Kestrune closes its Xwayland's windows through X11 itself.
// Gio, GLib and Meta come from the form of the extension this is part of.

const KESTRUNE_NAME = 'io.github.kestrune.Kestrune';
const KESTRUNE_WINDOWS_PATH = '/io/github/kestrune/Kestrune/ShellWindows';
const KESTRUNE_WINDOWS_INTERFACE = `<node>
  <interface name="io.github.kestrune.Kestrune.ShellWindows">
    <method name="CloseWindows">
      <arg name="appId" type="s" direction="in"/>
      <arg name="onlyNew" type="b" direction="in"/>
      <arg name="waitMs" type="u" direction="in"/>
      <arg name="closed" type="as" direction="out"/>
      <arg name="stayed" type="as" direction="out"/>
    </method>
  </interface>
</node>`;
// However long a caller asks to wait, a request ends by then.
const KESTRUNE_LONGEST_WAIT_MS = 60000;

// Whether `window` is one of `appId`'s, by the names Meta gives a Wayland client's window.
function kestruneWindowOf(window, appId) {
    if (appId === '' || window.get_client_type() !== Meta.WindowClientType.WAYLAND)
        return false;
    return [window.get_wm_class(), window.get_gtk_application_id(), window.get_sandboxed_app_id()].includes(appId);
}

// One request: the windows of its app id open now (unless only new ones are wanted) and those
// that map within its wait are asked to close as their close button does; it answers once
// every window found has gone, or when the wait is over, with the titles closed and stayed.
class KestruneCloseRequest {
    constructor(appId, onlyNew, waitMs, invocation, ended) {
        this._appId = appId;
        this._invocation = invocation;
        this._ended = ended;
        this._asked = new Map();  // window → its unmanaged handler
        this._unnamed = new Map();  // a new Wayland window whose app id may come later → handler
        this._closed = [];
        this._created = global.display.connect('window-created', (display, window) => this._consider(window, true));
        this._timeout = GLib.timeout_add(GLib.PRIORITY_DEFAULT, Math.min(waitMs, KESTRUNE_LONGEST_WAIT_MS), () => {
            this._timeout = 0;
            this.finish();
            return GLib.SOURCE_REMOVE;
        });
        if (!onlyNew) {
            for (const actor of global.get_window_actors())
                this._consider(actor.meta_window, false);
        }
    }

    _consider(window, isNew) {
        if (this._asked.has(window))
            return;
        if (!kestruneWindowOf(window, this._appId)) {
            // A Wayland window is made before its client names it.
            if (isNew && !this._unnamed.has(window) && window.get_client_type() === Meta.WindowClientType.WAYLAND) {
                this._unnamed.set(window, window.connect('notify::wm-class', () => this._consider(window, true)));
            }
            return;
        }
        if (this._unnamed.has(window)) {
            window.disconnect(this._unnamed.get(window));
            this._unnamed.delete(window);
        }
        // Its title as it is when it goes: a new window may be named after it is made.
        this._asked.set(window, window.connect('unmanaged', () => {
            this._closed.push(window.get_title() || '');
            window.disconnect(this._asked.get(window));
            this._asked.delete(window);
            if (this._asked.size === 0)
                this.finish();
        }));
        window.delete(global.get_current_time());
    }

    finish() {
        if (!this._invocation)
            return;
        global.display.disconnect(this._created);
        if (this._timeout)
            GLib.source_remove(this._timeout);
        for (const [window, handler] of this._unnamed)
            window.disconnect(handler);
        const stayed = [];
        for (const [window, handler] of this._asked) {
            window.disconnect(handler);
            stayed.push(window.get_title() || '');
        }
        this._invocation.return_value(new GLib.Variant('(asas)', [this._closed, stayed]));
        this._invocation = null;
        this._ended(this);
    }
}

class KestruneWindows {
    enable() {
        this._requests = new Set();
        this._object = Gio.DBusExportedObject.wrapJSObject(KESTRUNE_WINDOWS_INTERFACE, this);
        this._object.export(Gio.DBus.session, KESTRUNE_WINDOWS_PATH);
    }

    disable() {
        this._object.unexport();
        this._object = null;
        for (const request of [...this._requests])
            request.finish();
        this._requests = null;
    }

    // Answers only the connection that owns Kestrune's name, asked afresh at each call:
    // any client of the bus may call the shell.
    CloseWindowsAsync([appId, onlyNew, waitMs], invocation) {
        const sender = invocation.get_sender();
        Gio.DBus.session.call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus', 'GetNameOwner',
            new GLib.Variant('(s)', [KESTRUNE_NAME]), new GLib.VariantType('(s)'), Gio.DBusCallFlags.NONE, -1, null,
            (bus, result) => {
                let owner = null;
                try {
                    [owner] = bus.call_finish(result).deepUnpack();
                } catch (e) {
                    owner = null;
                }
                if (owner === null || owner !== sender) {
                    invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
                        `only the owner of ${KESTRUNE_NAME} may close windows here`);
                    return;
                }
                if (!this._requests) {
                    invocation.return_dbus_error('org.freedesktop.DBus.Error.UnknownObject', 'the extension is off');
                    return;
                }
                const request = new KestruneCloseRequest(appId, onlyNew, waitMs, invocation,
                    ended => this._requests?.delete(ended));
                if (request._invocation)
                    this._requests.add(request);
            });
    }
}
