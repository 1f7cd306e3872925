// A test-only GNOME Shell extension: the shell's notification list over D-Bus, for the tests.
// GNOME Shell keeps its list to itself (its Eval call is closed outside unsafe mode), so the
// whole-program tests read it here: each notification as "source|title|body", and activate one
// as a click on its banner does. On Wayland, where no X tool reaches the windows, it also lists
// the windows, minimises one, types keys through a virtual keyboard of the compositor's own and
// takes screenshots.
/* exported init */
const { Clutter, Gio, GLib, Shell } = imports.gi;
const Main = imports.ui.main;

const ProbeInterface = `<node>
  <interface name="org.kvgames.ShellProbe">
    <method name="Notifications"><arg type="as" direction="out" name="lines"/></method>
    <method name="Activate">
      <arg type="s" direction="in" name="title"/>
      <arg type="b" direction="out" name="found"/>
    </method>
    <method name="Clear"/>
    <method name="Windows"><arg type="as" direction="out" name="lines"/></method>
    <method name="Minimize">
      <arg type="s" direction="in" name="title"/>
      <arg type="b" direction="out" name="found"/>
    </method>
    <method name="Close">
      <arg type="s" direction="in" name="title"/>
      <arg type="b" direction="out" name="found"/>
    </method>
    <method name="Keys"><arg type="as" direction="in" name="names"/></method>
    <method name="Click">
      <arg type="i" direction="in" name="x"/>
      <arg type="i" direction="in" name="y"/>
    </method>
    <method name="Screenshot"><arg type="s" direction="in" name="path"/></method>
  </interface>
</node>`;

class Probe {
    constructor() {
        // Made at once: a device is usable once the compositor has taken it in.
        const seat = Clutter.get_default_backend().get_default_seat();
        this._keyboard = seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
        this._pointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
    }

    _all() {
        return Main.messageTray.getSources().flatMap(source =>
            source.notifications.map(notification => ({source, notification})));
    }

    Notifications() {
        return this._all().map(({source, notification}) =>
            `${source.title}|${notification.title}|${notification.bannerBodyText}`);
    }

    Activate(title) {
        const found = this._all().find(({notification}) => notification.title === title);
        if (found)
            found.notification.activate();
        return found !== undefined;
    }

    // Takes away every notification, such as the shell's own at its start.
    Clear() {
        this._all().forEach(({notification}) => notification.destroy());
    }

    _windows() {
        const all = global.display.list_all_windows().filter(w => !w.is_override_redirect());
        return global.display.sort_windows_by_stacking(all);
    }

    // The windows from the bottom of the stack up, as
    // "title|x,y,width,height|focused|minimised|transient for|client area x,y".
    Windows() {
        return this._windows().map(w => {
            const f = w.get_frame_rect();
            const b = w.get_buffer_rect();
            const parent = w.get_transient_for();
            return [w.get_title(), `${f.x},${f.y},${f.width},${f.height}`, w.has_focus(),
                w.minimized, parent ? parent.get_title() : '', `${b.x},${b.y}`].join('|');
        });
    }

    Minimize(title) {
        const found = this._windows().find(w => w.get_title() === title);
        if (found)
            found.minimize();
        return found !== undefined;
    }

    Close(title) {
        const found = this._windows().find(w => w.get_title() === title);
        if (found)
            found.delete(global.get_current_time());
        return found !== undefined;
    }

    // Each key (an X keysym name: "Escape", "a") pressed and released, as a keyboard would.
    Keys(names) {
        for (const name of names) {
            const keyval = Clutter[`KEY_${name}`];
            for (const state of [Clutter.KeyState.PRESSED, Clutter.KeyState.RELEASED])
                this._keyboard.notify_keyval(GLib.get_monotonic_time(), keyval, state);
        }
    }

    // A click of the left button at a point of the screen, as a mouse makes it.
    Click(x, y) {
        this._pointer.notify_absolute_motion(GLib.get_monotonic_time(), x, y);
        for (const state of [Clutter.ButtonState.PRESSED, Clutter.ButtonState.RELEASED])
            this._pointer.notify_button(GLib.get_monotonic_time(), Clutter.BUTTON_PRIMARY, state);
    }

    // The screen as a PNG at `path`, written under another name first and renamed when whole.
    Screenshot(path) {
        const partial = Gio.File.new_for_path(`${path}.part`);
        const stream = partial.replace(null, false, Gio.FileCreateFlags.NONE, null);
        new Shell.Screenshot().screenshot(false, stream, (shooter, result) => {
            shooter.screenshot_finish(result);
            stream.close(null);
            partial.move(Gio.File.new_for_path(path), Gio.FileCopyFlags.OVERWRITE, null, null);
        });
    }
}

class Extension {
    enable() {
        this._exported = Gio.DBusExportedObject.wrapJSObject(ProbeInterface, new Probe());
        this._exported.export(Gio.DBus.session, '/org/kvgames/ShellProbe');
    }

    disable() {
        this._exported.unexport();
        this._exported = null;
    }
}

function init() {
    return new Extension();
}
