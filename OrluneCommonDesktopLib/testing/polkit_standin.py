'''A polkit authority for tests, as a python-dbusmock template.

CheckAuthorization says yes to the actions named with SetAllowed and no to
every other, and never answers for the users named with HangForUids (an
authentication prompt nobody answers). GetChecks lists every question asked:
action, subject pid, subject uid and flags, oldest first.
'''

import dbus

from dbusmock import MOCK_IFACE

BUS_NAME = 'org.freedesktop.PolicyKit1'
MAIN_OBJ = '/org/freedesktop/PolicyKit1/Authority'
MAIN_IFACE = 'org.freedesktop.PolicyKit1.Authority'
SYSTEM_BUS = True


def load(mock, _parameters):
    mock.allowed = []
    mock.hanging_uids = []
    mock.hanging_calls = []
    mock.checks = []


@dbus.service.method(MAIN_IFACE,
                     in_signature='(sa{sv})sa{ss}us',
                     out_signature='(bba{ss})',
                     async_callbacks=('ok_cb', '_err_cb'))
def CheckAuthorization(self, subject, action_id, _details, flags, _cancellation_id, ok_cb, _err_cb):
    details = subject[1]
    uid = int(details.get('uid', -1))
    self.checks.append((str(action_id), dbus.UInt32(int(details.get('pid', 0))), dbus.Int32(uid),
                        dbus.UInt32(flags)))
    if uid in self.hanging_uids:
        # Kept, so the caller's call stays open.
        self.hanging_calls.append(ok_cb)
        return
    ok_cb((action_id in self.allowed, False, {}))


@dbus.service.method(MOCK_IFACE, in_signature='as', out_signature='')
def SetAllowed(self, actions):
    self.allowed = [str(action) for action in actions]


@dbus.service.method(MOCK_IFACE, in_signature='ai', out_signature='')
def HangForUids(self, uids):
    self.hanging_uids = [int(uid) for uid in uids]


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='a(suiu)')
def GetChecks(self):
    return dbus.Array(self.checks, signature='(suiu)')
