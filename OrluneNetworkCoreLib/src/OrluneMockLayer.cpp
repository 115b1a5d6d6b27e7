#include "OrluneMockLayer.h"

COrluneMockLayer& COrluneMockLayer::GetInstance() {
    static COrluneMockLayer instance;
    return instance;
}

bool COrluneMockLayer::StartProcessing() {
    return true;
}

bool COrluneMockLayer::StopProcessing() {
    return true;
}
