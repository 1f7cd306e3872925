// A test-only GNOME Shell extension: the shell's notification list over D-Bus, for the tests.
// GNOME Shell keeps its list to itself (its Eval call is closed outside unsafe mode), so the
// whole-program tests read it here: each notification as "source|title|body", and activate one
// as a click on its banner does.
/* exported init */
const { Gio } = imports.gi;
const Main = imports.ui.main;

const ProbeInterface = `<node>
  <interface name="org.kvgames.ShellProbe">
    <method name="Notifications"><arg type="as" direction="out" name="lines"/></method>
    <method name="Activate">
      <arg type="s" direction="in" name="title"/>
      <arg type="b" direction="out" name="found"/>
    </method>
  </interface>
</node>`;

class Probe {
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
