#include "classrooms/ClassroomItemController.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QStandardItemModel>
#include <QStyle>

#include <utility>

#include "OrluneCollectionView.h"
#include "controls/OrluneTextFieldCell.h"
#include "app/TeacherImages.h"
#include "hub/TeacherNotifications.h"

namespace orlune {

namespace {

namespace tn = teacher_notifications;

constexpr int kCellWidth = 132;
constexpr int kCellHeight = 124;
constexpr int kPictureSize = 64;
constexpr int kNameTop = 80;
constexpr int kNameHeight = 38;

}  // namespace

ClassroomItemController::ClassroomItemController(std::shared_ptr<COrluneNotificationCenter> spCenter, QObject* pParent)
    : OrluneBaseCollectionViewItem(pParent), m_spCenter(std::move(spCenter)) {
    if (!m_spCenter)
        m_spCenter = COrluneNotificationCenter::defaultCenter();
}

QSize ClassroomItemController::cellSize() {
    return {kCellWidth, kCellHeight};
}

QRect ClassroomItemController::pictureRect() {
    return {(kCellWidth - kPictureSize) / 2, 8, kPictureSize, kPictureSize};
}

QRect ClassroomItemController::nameRect() {
    return {4, kNameTop, kCellWidth - 8, kNameHeight};
}

QColor ClassroomItemController::selectedNameColour() {
    return OrluneCollectionView::grayHighlight();
}

QColor ClassroomItemController::nameBackgroundColour() {
    return QApplication::palette().color(QPalette::Active, QPalette::Base);
}

QString ClassroomItemController::Initials(const QString& strName) {
    return strName.left(2);
}

QSize ClassroomItemController::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    (void)option;
    (void)index;
    return cellSize();
}

void ClassroomItemController::paintInfo(QPainter* pPainter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index, const QVariantMap& info) const {
    (void)index;
    pPainter->save();
    const QPoint origin = option.rect.topLeft();
    pPainter->fillRect(option.rect, nameBackgroundColour());

    const QRect picture = pictureRect().translated(origin);
    pPainter->drawPixmap(picture, CTeacherImages::icon(QStringLiteral("classroom_item")).pixmap(picture.size()));
    const QString strName = info.value(tn::kClassroomName).toString();
    QFont initialsFont = option.font;
    initialsFont.setPixelSize(24);
    initialsFont.setBold(true);
    pPainter->setFont(initialsFont);
    pPainter->setPen(Qt::white);
    pPainter->drawText(picture, Qt::AlignCenter, Initials(strName));

    const bool bSelected = (option.state & QStyle::State_Selected) != 0;
    OrluneTextFieldCell cell;
    cell.setParentBackground(nameBackgroundColour());
    cell.setBackgroundColor(bSelected ? selectedNameColour() : nameBackgroundColour());
    pPainter->setPen(bSelected ? QColor(Qt::white) : QApplication::palette().color(QPalette::Active, QPalette::Text));
    cell.drawWithFrame(*pPainter, nameRect().translated(origin), strName, option.font);
    pPainter->restore();
}

void ClassroomItemController::setClassroomNameEditable(OrluneCollectionView& view, int nRow, bool bEditable) {
    auto* pModel = qobject_cast<QStandardItemModel*>(view.model());
    QStandardItem* pItem = pModel ? pModel->item(nRow) : nullptr;
    if (!pItem)
        return;
    pItem->setEditable(bEditable);
    if (bEditable)
        view.edit(pItem->index());
}

QWidget* ClassroomItemController::createEditor(QWidget* pParent, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const {
    (void)option;
    (void)index;
    auto* pEditor = new QLineEdit(pParent);  // the view owns its editors
    pEditor->setAlignment(Qt::AlignHCenter);
    return pEditor;
}

void ClassroomItemController::setEditorData(QWidget* pEditor, const QModelIndex& index) const {
    auto* pLine = qobject_cast<QLineEdit*>(pEditor);
    if (!pLine)
        return;
    pLine->setText(index.data(OrluneCollectionView::kInfoRole).toMap().value(tn::kClassroomName).toString());
    pLine->selectAll();
}

void ClassroomItemController::setModelData(QWidget* pEditor, QAbstractItemModel* pModel,
                                           const QModelIndex& index) const {
    auto* pLine = qobject_cast<QLineEdit*>(pEditor);
    if (!pLine || !pModel)
        return;
    QVariantMap summary = index.data(OrluneCollectionView::kInfoRole).toMap();
    summary.insert(tn::kClassroomName, pLine->text());
    pModel->setData(index, summary, OrluneCollectionView::kInfoRole);
    // the item may be gone once the window reloaded its list
    if (auto* pStandard = qobject_cast<QStandardItemModel*>(pModel); pStandard && pStandard->itemFromIndex(index))
        pStandard->itemFromIndex(index)->setEditable(false);
    m_spCenter->post(kNotificationUpdateClassroomName, this, summary);
}

void ClassroomItemController::updateEditorGeometry(QWidget* pEditor, const QStyleOptionViewItem& option,
                                                   const QModelIndex& index) const {
    (void)index;
    const QRect name = nameRect().translated(option.rect.topLeft());
    pEditor->setGeometry(name.x(), name.y(), name.width(), pEditor->sizeHint().height());
}

}  // namespace orlune
