#include "hub/FakeTeacherCore.h"

#include "IOrluneImage.h"
#include "OrluneClassroomManagerFactory.h"
#include "OrluneFeatureManagerImpl.h"

bool CFakeDemoDisplay::updateFrame(const std::shared_ptr<IOrluneImage>& spFrame) {
    m_spJournal->Add("display frame " + std::to_string(spFrame ? spFrame->GetWidth() : 0));
    return true;
}

CFakeCore::CFakeCore(bool bFailing) : bFails(bFailing) {
    spManager = std::make_shared<CFakeTeacherManager>(spJournal);
    spManager->m_wpSelf = spManager;
    spRepository = std::make_shared<CFailingRepository>(
        COrluneClassroomManagerFactory::Create(orlune::eClassroomManagerPersisted));
    spFeatures = std::make_shared<COrluneFeatureManagerImpl>();
    spDiscovery = std::make_shared<CFakeDiscoveryManager>(spJournal);
    spDisplay = std::make_shared<CFakeDemoDisplay>(spJournal);
    spManager->m_wpRepository = spRepository;
    spManager->m_wpFeatures = spFeatures;
}

orlune::TeacherCoreFactory CFakeCore::Factory() {
    return [this](const std::shared_ptr<ITeacherDataRequest>& spDataRequest,
                  const std::shared_ptr<ITeacherClassroomEvents>& spSink, orlune::ClassroomManagerType eType) {
        spJournal->Add("CreateTeacherManager " + std::to_string(eType));
        spEvents = spSink;
        spData = spDataRequest;
        if (bFails) {
            return orlune::CTeacherCore{};
        }
        return orlune::CTeacherCore{spManager, spRepository, spFeatures, spDiscovery};
    };
}

orlune::TeacherClassroomManager::CDependencies CFakeCore::Dependencies(const std::string& strPreferencesPath) {
    orlune::TeacherClassroomManager::CDependencies dependencies;
    dependencies.coreFactory = Factory();
    dependencies.spPreferences = std::make_shared<orlune::CTeacherPreferences>(strPreferencesPath);
    dependencies.buildInfo = {"2.1", "345", "Orlune Teacher", "UA-0000000-1"};
    dependencies.spDemoDisplay = spDisplay;
    dependencies.spCenter = spCenter;
    return dependencies;
}
