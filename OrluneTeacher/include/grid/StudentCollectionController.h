#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "grid/IStudentCollectionController.h"
#include "grid/IStudentGridHost.h"
#include "OrluneCollectionView.h"
#include "queue/OrluneNotificationCenter.h"
#include "grid/OrluneThumbnailHover.h"
#include "grid/StudentItemController.h"
#include "grid/ThumbnailZoomWindowController.h"

namespace orlune {

// The grid of the open classroom's students: one cell per student
// information dictionary, in arrival order, never sorted.
//
// It follows the hub's and the bridges' notifications: members added to the
// classroom, joins and leaves, thumbnails (which repaint the student's one
// cell only) and live-view frames (handed on to the live-view sink). It
// reports counts and selection to its host, the main window, and adds
// computers dropped from the network browser as members of the classroom.
//
// An entry whose "StudentIsAddedByTeacher" is true is a member and stays in
// the grid while away; any other entry is shown only while connected.
// Main thread only.
class StudentCollectionController : public IStudentCollectionController,
                                    public std::enable_shared_from_this<StudentCollectionController> {
public:
    // Receives a live-view frame for a student (picture, MCS id, name).
    // A live-view picture: the picture, the student's multipoint id, its
    // student id and its name.
    using LiveViewSink = std::function<void(const QImage&, std::int16_t, const QString&, const QString&)>;

    // Observes the centre (null: the default centre) from now on.
    static std::shared_ptr<StudentCollectionController> Create(std::shared_ptr<COrluneNotificationCenter> spCenter);
    ~StudentCollectionController() override;

    // The window showing the grid (TeacherMainWindowGridHost in the application).
    void setHost(std::shared_ptr<IStudentGridHost> spHost) { m_spHost = std::move(spHost); }
    void setLiveViewSink(LiveViewSink sink) { m_liveViewSink = std::move(sink); }

    // IStudentCollectionController
    QWidget* view() override;
    QStringList getStudentNames() override;
    unsigned getNumberOfStudents() override { return static_cast<unsigned>(m_pStudents.size()); }
    unsigned getNumberOfConnectedStudents() override;
    unsigned getNumberOfSelectedStudents(bool bConnectedOnly) override;
    bool classHasConnectedStudents() override;
    bool hasSelectedStudentsAddedByTeacher(bool bAddedByTeacher) override;
    QVariantList getSelectedStudentsInfo(bool bAddedByTeacher) override;
    void removeStudentFromClassGUI(const QVariantMap& mapStudent, bool bKeepMembers) override;
    void removeAllStudentsFromClassGUI(bool bKeepMembers) override;
    void clearSelection() override;
    void resetStandartStudents() override;
    QSizeF getThumnailImageSize() override;
    void changeStudentItemPrototype() override;
    double getMinWidth() override;

    double getWidth();
    QVariantList getSelectedStudentsInfo();
    QImage getStudentDisconnectedImage();
    QString getStudentItemNib();
    void setBackgroundColor(const QColor& colour);

    void addStudentInClassGUI(QVariantMap mapStudent);
    void updateStudentInClassGUI(const QVariantMap& mapStudent);
    void resetStandardStudent(QVariantMap mapStudent);

    // A drop from the network browser: true when the drop is taken (a
    // classroom is open), whatever the payload held.
    bool canAcceptDrop();
    bool acceptDrop(const QByteArray& payload);

    // The zoom window, for one student at a time.
    void displayZoomWindow(int nRow);
    void closeZoomWindow();
    ThumbnailZoomWindowController* zoomWindow() const { return m_pThumbnailZoomWindow; }
    OrluneThumbnailHover* thumbnailHover() const { return m_pHover; }
    // Where the zoom window goes: centred over the cell's thumbnail (cell at
    // cellTopLeft on the screen, thumbnail inside it), kept inside the area
    // (the grid's visible part on the screen); an area smaller than the
    // window keeps its left and top edges.
    static QPoint placeZoomWindow(const QPoint& cellTopLeft, const QRect& thumbnail, const QSize& zoomWindow,
                                  const QRect& area);

    // For tests and the zoom window.
    OrluneCollectionView* thumbnailsColView() const { return m_pThumbnailsColView; }
    StudentItemController* itemDelegate() const { return m_pItemDelegate; }
    const QList<QVariantMap>& students() const { return m_pStudents; }

private:
    class CViewDelegate;
    class CDropFilter;

    explicit StudentCollectionController(std::shared_ptr<COrluneNotificationCenter> spCenter);
    void awakeFromNib();
    void observe(const QString& strName, void (StudentCollectionController::*handler)(const COrluneNotification&));
    std::shared_ptr<IStudentGridHost> host() const { return m_spHost; }
    int zoomLevel() const;
    int indexOfStudentId(const QString& strId, bool bSkipMembers = false) const;
    int indexOfMcsId(std::int16_t nId) const;
    // Hands the list to the view again, keeping the selection (without the
    // row nRemovedRow, when one was removed).
    void resetContent(int nRemovedRow = -1);
    void selectionIndexesChanged(const QList<int>& rows);
    void postStudentSelected(int nRow, bool bSelected);

    void notificationAddClassStudent(const COrluneNotification& n);
    void notificationStudentJoined(const COrluneNotification& n);
    void notificationStudentLeave(const COrluneNotification& n);
    void notificationThumbnailReceived(const COrluneNotification& n);
    void notificationLiveViewReceived(const COrluneNotification& n);
    void notificationStudentThumbnailZoom(const COrluneNotification& n);
    void notificationZoomWindowMouseExited(const COrluneNotification& n);
    void notificationStudentItemMoved(const COrluneNotification& n);
    void thumbnailHover(int nRow);
    // The zoomed student's cell moved (a relayout): it tells so.
    void checkZoomedCellMoved();

    std::shared_ptr<COrluneNotificationCenter> m_spCenter;
    std::shared_ptr<IStudentGridHost> m_spHost;
    LiveViewSink m_liveViewSink;
    QList<QVariantMap> m_pStudents;
    // Owned until a window adopts the view; then the window deletes it.
    std::unique_ptr<OrluneCollectionView> m_upView;
    QPointer<OrluneCollectionView> m_pThumbnailsColView;
    QPointer<StudentItemController> m_pItemDelegate;
    QPointer<OrluneThumbnailHover> m_pHover;
    // Owned by the main window as its child window; closed and deleted later
    // by the grid.
    QPointer<ThumbnailZoomWindowController> m_pThumbnailZoomWindow;
    QRect m_zoomedCellRect;
    std::vector<std::unique_ptr<COrluneObserverToken>> m_vecTokens;
};

}  // namespace orlune
