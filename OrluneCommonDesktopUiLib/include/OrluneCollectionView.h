#pragma once

#include <QColor>
#include <QListView>
#include <QStandardItemModel>
#include <QVariantMap>

#include <memory>

namespace orlune {

class OrluneCollectionViewDelegate;

// A list of cells, one per dictionary. Each dictionary gets the key
// "CollectionItemView" holding its row's QPersistentModelIndex, so that the
// owner can reach a cell from its data. Selection changes and Return go to
// the collection delegate, which the view keeps alive.
class OrluneCollectionView : public QListView {
public:
    static constexpr int kInfoRole = Qt::UserRole + 1;
    static constexpr const char* kItemViewKey = "CollectionItemView";

    explicit OrluneCollectionView(QWidget* pParent = nullptr);

    // The highlight of selected cells in the teacher's lists: gray, whatever
    // the desktop's own highlight colour is.
    static QColor grayHighlight();
    void useGrayHighlight();

    void setCollectionDelegate(std::shared_ptr<OrluneCollectionViewDelegate> pDelegate);
    const std::shared_ptr<OrluneCollectionViewDelegate>& collectionDelegate() const { return m_pDelegate; }

    void setContent(const QList<QVariantMap>& cells);
    QVariantMap info(int nRow) const;
    int count() const { return m_model.rowCount(); }

    // Selects exactly these rows and reports the selection, even when it is
    // empty or unchanged.
    void setSelectionIndexes(const QList<int>& rows);
    QList<int> selectionIndexes() const;

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    void reportSelection();

    QStandardItemModel m_model;
    std::shared_ptr<OrluneCollectionViewDelegate> m_pDelegate;
    bool m_bSettingSelection = false;
};

}  // namespace orlune
