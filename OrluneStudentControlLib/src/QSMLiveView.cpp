#include "QSMLiveView.h"

namespace orlune {

std::shared_ptr<QSMLiveView> QSMLiveView::sharedInstance() {
    static const std::shared_ptr<QSMLiveView> s_pInstance = QSMFeature::Create<QSMLiveView>();
    return s_pInstance;
}

}  // namespace orlune
