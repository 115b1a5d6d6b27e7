#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QVariantMap>

#include <functional>
#include <memory>

#include "IDisplay.h"
#include "OrluneCollectionView.h"
#include "OrluneCollectionViewDelegate.h"

namespace orlune {

// Fills the display chooser's grid with a picture of every active display,
// in the order the demo's capture counts them (the display index is the
// picture's position), and follows which one is chosen. Main thread only.
class TeacherSelectDisplayDelegate : public OrluneCollectionViewDelegate {
public:
    // Null: the display layer's own object; a maker may also give null
    // (no display object could be made).
    using DisplayMaker = std::function<std::shared_ptr<Platform::IDisplay>()>;

    static constexpr int kWindowWidth = 452;
    static constexpr int kWindowHeightOneRow = 229;
    static constexpr int kWindowHeightTwoRows = 341;
    static const QSize kPictureSize;

    explicit TeacherSelectDisplayDelegate(DisplayMaker makeDisplay = {});

    // Sets up the grid: this delegate, the cell painter and size, a clear background.
    void awakeFromNib(OrluneCollectionView* pCollectionView);
    // Takes the pictures anew, selects the first and sizes the window.
    void reset();
    // One dictionary per display with its picture under "image" (black when
    // that display could not be captured, so that the indexes stay aligned);
    // empty without a display object.
    QList<QVariantMap> getScreenshotImages();
    // The picture stretched to size (aspect ratio not kept), smoothly.
    static QImage resizeImage(const QImage& image, const QSize& size);
    // The chooser window's size for so many pictures.
    static QSize windowSize(int nPictures);

    void selectionIndexesChanged(OrluneCollectionView& view, const QList<int>& rows) override;

    int selectedIndex() const { return m_nSelectedIndex; }
    OrluneCollectionView* collectionView() const { return m_pCollectionView; }
    std::shared_ptr<Platform::IDisplay> makeDisplay() const;

private:
    DisplayMaker m_makeDisplay;
    QPointer<OrluneCollectionView> m_pCollectionView;
    int m_nSelectedIndex = 0;
};

}  // namespace orlune
