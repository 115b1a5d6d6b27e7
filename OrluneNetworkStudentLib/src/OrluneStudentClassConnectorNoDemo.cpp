// Demo and showcase are refused until the demo engines are wired in.
#include "OrluneLogger.h"
#include "OrluneStudentClassConnectorManager.h"

bool COrluneStudentClassConnectorManager::StartDemoEngine(const MessagePtr&) {
    return false;
}
void COrluneStudentClassConnectorManager::StopDemoEngine() {}
bool COrluneStudentClassConnectorManager::SetPreferencesDemoEngine(const MessagePtr&) {
    return false;
}
bool COrluneStudentClassConnectorManager::StartShowcaseEngine(const MessagePtr&) {
    return false;
}
bool COrluneStudentClassConnectorManager::StopShowcaseEngine() {
    return true;
}
bool COrluneStudentClassConnectorManager::StopShowcaseSender() {
    return true;
}
bool COrluneStudentClassConnectorManager::StopShowcaseReceiver() {
    return true;
}
