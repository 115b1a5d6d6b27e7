#pragma once

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

#include "OrluneBaseCollectionViewItem.h"
#include "queue/OrluneNotificationCenter.h"

namespace orlune {

class OrluneCollectionView;

// Paints one classroom cell of the classroom manager's grid from its
// summary ("ClassroomGUID", "ClassroomName"): the classroom picture with the
// name's initials on it and the name below on a pill that takes the
// selection colour while the cell is selected. The teacher renames a
// classroom in place in the delegate's line editor; when the edit is
// committed the new name is written into the cell's summary and
// "NotificationUpdateClassroomName" is posted with this delegate as sender
// and the summary as information. Main thread only.
class ClassroomItemController : public OrluneBaseCollectionViewItem {
public:
    static inline const QString kNotificationUpdateClassroomName = QStringLiteral("NotificationUpdateClassroomName");

    explicit ClassroomItemController(std::shared_ptr<COrluneNotificationCenter> spCenter = nullptr,
                                     QObject* pParent = nullptr);

    // The cell, and the picture and name areas inside it.
    static QSize cellSize();
    static QRect pictureRect();
    static QRect nameRect();
    // The name pill of a selected cell, and of any other.
    static QColor selectedNameColour();
    static QColor nameBackgroundColour();
    // The first two characters of a name (all of it when shorter).
    static QString Initials(const QString& strName);

    // With YES, opens the line editor on the cell with the whole name
    // selected for typing; with NO the cell can no longer be edited.
    void setClassroomNameEditable(OrluneCollectionView& view, int nRow, bool bEditable);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* pParent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* pEditor, const QModelIndex& index) const override;
    void setModelData(QWidget* pEditor, QAbstractItemModel* pModel, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* pEditor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    void paintInfo(QPainter* pPainter, const QStyleOptionViewItem& option, const QModelIndex& index,
                   const QVariantMap& info) const override;

private:
    std::shared_ptr<COrluneNotificationCenter> m_spCenter;
};

}  // namespace orlune
