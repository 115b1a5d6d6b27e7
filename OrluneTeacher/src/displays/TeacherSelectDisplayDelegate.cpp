#include "displays/TeacherSelectDisplayDelegate.h"

#include <QPainter>
#include <QWidget>

#include "OrluneCollectionView.h"
#include "OrluneLogger.h"
#include "OrluneMemoryBuffer.h"
#include "displays/TeacherSelectDisplayCollectionItem.h"

namespace orlune {

const QSize TeacherSelectDisplayDelegate::kPictureSize{160, 100};

namespace {

// A copy of a raw 32-bit capture; null when the image does not hold what it claims.
QImage ToQImage(const IOrluneImage* pImage) {
    if (!pImage || pImage->GetType() != eImageRaw || pImage->GetPixelDepth() != 32 || pImage->IsEmpty())
        return {};
    const std::shared_ptr<COrluneMemoryBuffer> spBuffer = pImage->GetPixelData();
    const std::uint64_t nWidth = pImage->GetWidth();
    const std::uint64_t nHeight = pImage->GetHeight();
    if (!spBuffer || !spBuffer->GetData() || spBuffer->GetCapacity() < nWidth * nHeight * 4)
        return {};
    // Format_RGB32 is blue, green, red, alpha in memory on this platform.
    return QImage(spBuffer->GetData(), static_cast<int>(nWidth), static_cast<int>(nHeight),
                  static_cast<qsizetype>(nWidth * 4), QImage::Format_RGB32)
        .copy();
}

QImage Black(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

}  // namespace

TeacherSelectDisplayDelegate::TeacherSelectDisplayDelegate(DisplayMaker makeDisplay)
    : m_makeDisplay(std::move(makeDisplay)) {}

std::shared_ptr<Platform::IDisplay> TeacherSelectDisplayDelegate::makeDisplay() const {
    return m_makeDisplay ? m_makeDisplay() : Platform::CreateDisplayObj(0);
}

void TeacherSelectDisplayDelegate::awakeFromNib(OrluneCollectionView* pCollectionView) {
    m_pCollectionView = pCollectionView;
    if (!m_pCollectionView)
        return;
    m_pCollectionView->setViewMode(QListView::IconMode);
    m_pCollectionView->setFlow(QListView::LeftToRight);
    m_pCollectionView->setWrapping(true);
    m_pCollectionView->setResizeMode(QListView::Adjust);
    m_pCollectionView->setMovement(QListView::Static);
    m_pCollectionView->setUniformItemSizes(true);
    m_pCollectionView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pCollectionView->setItemDelegate(new TeacherSelectDisplayCollectionItem(m_pCollectionView));
    m_pCollectionView->setGridSize(TeacherSelectDisplayCollectionItem::itemSize());
    m_pCollectionView->setFrameShape(QFrame::NoFrame);
    QPalette palette = m_pCollectionView->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_pCollectionView->setPalette(palette);
}

QSize TeacherSelectDisplayDelegate::windowSize(int nPictures) {
    return {kWindowWidth, nPictures > 2 ? kWindowHeightTwoRows : kWindowHeightOneRow};
}

QImage TeacherSelectDisplayDelegate::resizeImage(const QImage& image, const QSize& size) {
    if (image.isNull())
        return Black(size);
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QList<QVariantMap> TeacherSelectDisplayDelegate::getScreenshotImages() {
    const std::shared_ptr<Platform::IDisplay> spDisplay = makeDisplay();
    if (!spDisplay) {
        LogError("TeacherSelectDisplayDelegate::getScreenshotImages - no display object");
        return {};
    }
    const std::size_t nDisplays = spDisplay->GetAvailableSourceIDs().size();
    // One slot per display, in the order of the ids.
    Platform::ImageList captures = spDisplay->CaptureAllSources();
    QList<QVariantMap> pictures;
    for (std::size_t i = 0; i < nDisplays; ++i) {
        const QImage picture = ToQImage(i < captures.size() ? captures[i].get() : nullptr);
        if (picture.isNull())
            LogWarning("TeacherSelectDisplayDelegate::getScreenshotImages - display " + std::to_string(i) +
                       " could not be captured");
        pictures.push_back({{QStringLiteral("image"), resizeImage(picture, kPictureSize)}});
    }
    return pictures;
}

void TeacherSelectDisplayDelegate::reset() {
    const QList<QVariantMap> pictures = getScreenshotImages();
    m_nSelectedIndex = 0;
    if (!m_pCollectionView)
        return;
    m_pCollectionView->setContent(pictures);
    m_pCollectionView->setSelectionIndexes({0});
    if (QWidget* pWindow = m_pCollectionView->window())
        pWindow->resize(windowSize(static_cast<int>(pictures.size())));
}

void TeacherSelectDisplayDelegate::selectionIndexesChanged(OrluneCollectionView& view, const QList<int>& rows) {
    (void)view;
    m_nSelectedIndex = rows.isEmpty() ? 0 : rows.first();
}

}  // namespace orlune
