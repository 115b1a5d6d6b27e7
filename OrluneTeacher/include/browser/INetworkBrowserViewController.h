#pragma once

class QWidget;

namespace orlune {

// What the main window asks of the network browser in its add-students
// sidebar. Main thread only.
class INetworkBrowserViewController {
public:
    virtual ~INetworkBrowserViewController() = default;

    // The browser's widget, shown in the sidebar (null: nothing to show).
    virtual QWidget* view() = 0;
    virtual void clearSelection() = 0;
    virtual void clear() = 0;
    // Forgets what discovery found (a typed name's lookup goes on): a new
    // search reports every computer again.
    virtual void forgetFoundMachines() = 0;
    virtual void filterOut() = 0;
    virtual void updateNetworkBrowserCollectionViewContent() = 0;
    virtual double getWidth() = 0;
    virtual double getMinWidth() = 0;
};

}  // namespace orlune
