#include "RepositoryClassroomLocal.h"

#include <vector>

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrlunePasswordGenerator.h"
#include "OrluneTreeStorage.h"
#include "RepositoryFileValues.h"
#include "RepositoryUserLocal.h"

using Lock = std::lock_guard<std::mutex>;

namespace {

constexpr std::size_t kCodeLength = 8;

constexpr const char* kClassroomKeyId = "classroom.id";
constexpr const char* kKeyName = "classroom.name";
constexpr const char* kKeyDomain = "classroom.domain";
constexpr const char* kKeyDescription = "classroom.description";
constexpr const char* kKeyAuth = "classroom.auth";
constexpr const char* kKeyGlobal = "classroom.global";
constexpr const char* kKeyOpenEnrollment = "classroom.openenrollment";
constexpr const char* kKeyUsers = "classroom.users";

}  // namespace

CRepositoryClassroomLocal::CRepositoryClassroomLocal() {
    SetCode(GenerateCode());
}

orlune::ClassroomManagerType CRepositoryClassroomLocal::GetType() const {
    return orlune::eClassroomManagerPersisted;
}

std::string CRepositoryClassroomLocal::GenerateCode() const {
    const std::string strAlphabet = std::string(orlune::charsetUpperCaseLetters) + orlune::charsetDigits;
    COrlunePasswordGenerator generator;
    return generator.GeneratePassword(kCodeLength, strAlphabet);
}

bool CRepositoryClassroomLocal::Load(std::shared_ptr<IOrluneStorage> spStorage) {
    return ORLUNE_GUARDED(false, [&] {
        if (!spStorage) {
            return false;
        }
        Lock lock(m_mutexRecord);

        // Id, name, domain and description form a chain: each is applied
        // only when it and all before it read.
        std::string strId;
        bool bResult = spStorage->ReadPair(kClassroomKeyId, strId);
        if (bResult) {
            SetId(strId);
        }
        orlune::q_string strName;
        bResult = bResult && spStorage->ReadPair(kKeyName, strName);
        if (bResult) {
            SetName(strName);
        }
        orlune::q_string strDomain;
        bResult = bResult && spStorage->ReadPair(kKeyDomain, strDomain);
        if (bResult) {
            SetDomain(strDomain);
        }
        orlune::q_string strDescription;
        bResult = bResult && spStorage->ReadPair(kKeyDescription, strDescription);
        if (bResult) {
            SetDescription(strDescription);
        }

        // Optional values: a missing or unreadable one keeps its default.
        orlune::q_string strPassword;
        if (spStorage->ReadPair(kKeyAuth, strPassword)) {
            SetPassword(strPassword);
        }
        bool bGlobal = false;
        if (spStorage->ReadPair(kKeyGlobal, bGlobal)) {
            SetGlobal(bGlobal);
        }
        bool bOpenEnrollment = false;
        if (spStorage->ReadPair(kKeyOpenEnrollment, bOpenEnrollment)) {
            SetOpenEnrollment(bOpenEnrollment);
        }

        LoadUsers(spStorage);
        return bResult;
    });
}

bool CRepositoryClassroomLocal::Save(std::shared_ptr<IOrluneStorage> spStorage) const {
    return ORLUNE_GUARDED(false, [&] {
        if (!spStorage) {
            return false;
        }
        Lock lock(m_mutexRecord);
        bool bResult = spStorage->WritePair(kClassroomKeyId, orlune::CleanFileValue(GetId()));
        bResult &= spStorage->WritePair(kKeyName, orlune::CleanFileValue(GetName()));
        bResult &= spStorage->WritePair(kKeyDomain, orlune::CleanFileValue(GetDomain()));
        bResult &= spStorage->WritePair(kKeyDescription, orlune::CleanFileValue(GetDescription()));
        // The password is kept in clear text; the folder and file modes keep
        // it to the user.
        bResult &= spStorage->WritePair(kKeyAuth, orlune::CleanFileValue(GetPassword()));
        bResult &= spStorage->WritePair(kKeyGlobal, GetGlobal());
        bResult &= spStorage->WritePair(kKeyOpenEnrollment, GetOpenEnrollment());
        bResult &= SaveUsers(spStorage);
        return bResult;
    });
}

void CRepositoryClassroomLocal::Trace(std::string& strOut) const {
    ORLUNE_GUARDED_VOID([&] {
        Lock lock(m_mutexRecord);
        COrluneEntityClassroomImpl::Trace(strOut);
    });
}

bool CRepositoryClassroomLocal::LoadUsers(std::shared_ptr<IOrluneStorage> spStorage) {
    return ORLUNE_GUARDED(false, [&] {
        auto spTree = std::dynamic_pointer_cast<COrluneTreeStorage>(spStorage);
        if (!spTree) {
            return false;
        }
        // Every child of the users node is a student, whatever its name.
        for (const auto& spChild : spTree->GetChildren(kKeyUsers)) {
            // Made directly rather than through the repository factory,
            // which lives above this library.
            auto spUser = std::make_shared<CRepositoryUserLocal>();
            spUser->Load(spChild);
            // The id becomes a file element name on the next save.
            if (!orlune::IsGuidShapedId(spUser->GetId())) {
                orlune::LogError("CRepositoryClassroomLocal::LoadUsers - student with an invalid id dropped.");
                continue;
            }
            spUser->SetPersistent(true);
            AddUser(spUser);
        }
        return true;
    });
}

bool CRepositoryClassroomLocal::SaveUsers(std::shared_ptr<IOrluneStorage> spStorage) const {
    return ORLUNE_GUARDED(false, [&] {
        if (!spStorage) {
            return false;
        }
        std::vector<std::shared_ptr<IOrluneEntityUser>> vecUsers;
        GetUsers(orlune::eClassroomFilterPersistent, vecUsers);

        // The node exists even when there is no student.
        spStorage->WritePair(kKeyUsers, std::string());

        // A student that cannot be written fails the save, and the others
        // are still written so that as little as possible is lost.
        bool bResult = true;
        for (const auto& spUser : vecUsers) {
            auto spRecord = std::dynamic_pointer_cast<CRepositoryUserLocal>(spUser);
            if (!spRecord) {
                orlune::LogError("CRepositoryClassroomLocal::SaveUsers - student is not serializable.");
                bResult = false;
                continue;
            }
            spRecord->SetRootKey(kKeyUsers);
            bResult &= spRecord->Save(spStorage);
        }
        return bResult;
    });
}
