#include "OrluneCollectionView.h"

#include <QKeyEvent>
#include <QPalette>
#include <QPersistentModelIndex>

#include <algorithm>

#include "OrluneCollectionViewDelegate.h"

namespace orlune {

OrluneCollectionView::OrluneCollectionView(QWidget* pParent) : QListView(pParent) {
    setModel(&m_model);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    QObject::connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_bSettingSelection)
            reportSelection();
    });
}

QColor OrluneCollectionView::grayHighlight() {
    return QColor(128, 128, 128);
}

void OrluneCollectionView::useGrayHighlight() {
    QPalette gray = palette();
    for (const QPalette::ColorGroup eGroup : {QPalette::Active, QPalette::Inactive}) {
        gray.setColor(eGroup, QPalette::Highlight, grayHighlight());
        gray.setColor(eGroup, QPalette::HighlightedText, Qt::white);
    }
    setPalette(gray);
}

void OrluneCollectionView::setCollectionDelegate(std::shared_ptr<OrluneCollectionViewDelegate> pDelegate) {
    m_pDelegate = std::move(pDelegate);
}

void OrluneCollectionView::setContent(const QList<QVariantMap>& cells) {
    m_model.clear();
    for (const QVariantMap& cell : cells) {
        auto pItem = std::make_unique<QStandardItem>();
        pItem->setEditable(false);
        m_model.appendRow(pItem.release());  // the model owns its items
        const QModelIndex index = m_model.index(m_model.rowCount() - 1, 0);
        QVariantMap info = cell;
        info.insert(QString::fromLatin1(kItemViewKey), QVariant::fromValue(QPersistentModelIndex(index)));
        m_model.setData(index, info, kInfoRole);
    }
}

QVariantMap OrluneCollectionView::info(int nRow) const {
    return m_model.index(nRow, 0).data(kInfoRole).toMap();
}

void OrluneCollectionView::setSelectionIndexes(const QList<int>& rows) {
    m_bSettingSelection = true;
    QItemSelection selection;
    for (int nRow : rows) {
        const QModelIndex index = m_model.index(nRow, 0);
        if (index.isValid())
            selection.select(index, index);
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_bSettingSelection = false;
    reportSelection();
}

QList<int> OrluneCollectionView::selectionIndexes() const {
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void OrluneCollectionView::reportSelection() {
    // Held for the call: the delegate may replace itself while it runs.
    if (auto pDelegate = m_pDelegate)
        pDelegate->selectionIndexesChanged(*this, selectionIndexes());
}

void OrluneCollectionView::keyPressEvent(QKeyEvent* pEvent) {
    if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) {
        pEvent->accept();
        if (auto pDelegate = m_pDelegate)
            pDelegate->returnKeyPressed();
        return;
    }
    QListView::keyPressEvent(pEvent);
}

}  // namespace orlune
