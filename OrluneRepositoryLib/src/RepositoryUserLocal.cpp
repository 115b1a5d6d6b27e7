#include "RepositoryUserLocal.h"

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneNetworkConverter.h"
#include "RepositoryFileValues.h"

using Lock = std::lock_guard<std::mutex>;

namespace {

constexpr const char* kUserKeyId = "id";
constexpr const char* kKeyMachineName = "machine_name";
constexpr const char* kKeyIPAddress = "ip_address";
constexpr const char* kKeyMACAddress = "mac_address";
constexpr const char* kKeyMachineId = "machine_id";
constexpr const char* kKeyNickname = "nickname";

}  // namespace

bool CRepositoryUserLocal::Load(std::shared_ptr<IOrluneStorage> spStorage) {
    return ORLUNE_GUARDED(false, [&] {
        if (!spStorage) {
            return false;
        }
        Lock lock(m_mutexRecord);
        bool bResult = true;

        std::string strId;
        if (spStorage->ReadPair(kUserKeyId, strId)) {
            SetId(strId);
        } else {
            bResult = false;
        }

        orlune::q_string strMachineName;
        if (spStorage->ReadPair(kKeyMachineName, strMachineName)) {
            SetMachineName(strMachineName);
        } else {
            bResult = false;
        }

        std::string strIPAddress;
        if (spStorage->ReadPair(kKeyIPAddress, strIPAddress)) {
            const bool bIPAddress = ORLUNE_GUARDED(false, [&] {
                SetIPAddress(orlune::string_to_ip_address(strIPAddress));
                return true;
            });
            bResult = bResult && bIPAddress;
        } else {
            bResult = false;
        }

        orlune::q_uint64 nMACAddress = 0;
        if (spStorage->ReadPair(kKeyMACAddress, nMACAddress)) {
            SetMACAddress(nMACAddress);
        } else {
            bResult = false;
        }

        std::string strMachineId;
        if (spStorage->ReadPair(kKeyMachineId, strMachineId)) {
            SetMachineId(strMachineId);
        } else {
            bResult = false;
        }

        // The nickname is optional: only a present one can fail.
        if (spStorage->HasPair(kKeyNickname)) {
            orlune::q_string strNickname;
            if (spStorage->ReadPair(kKeyNickname, strNickname)) {
                SetNickname(strNickname);
            } else {
                bResult = false;
            }
        }
        return bResult;
    });
}

bool CRepositoryUserLocal::Save(std::shared_ptr<IOrluneStorage> spStorage) const {
    return ORLUNE_GUARDED(false, [&] {
        if (!spStorage) {
            return false;
        }
        Lock lock(m_mutexRecord);
        const std::string strId = GetId();
        if (!orlune::IsGuidShapedId(strId)) {
            orlune::LogError("CRepositoryUserLocal::Save - invalid GUID parameter.");
            return false;
        }
        const std::string strPrefix = m_strRootKey + ".user_" + strId + ".";

        bool bResult = spStorage->WritePair(strPrefix + kUserKeyId, strId);
        bResult &= spStorage->WritePair(strPrefix + kKeyMachineName, orlune::CleanFileValue(GetMachineName()));
        bResult &= spStorage->WritePair(strPrefix + kKeyIPAddress, orlune::ip_address_to_string(GetIPAddress()));
        bResult &= spStorage->WritePair(strPrefix + kKeyMACAddress, GetMACAddress());
        bResult &= spStorage->WritePair(strPrefix + kKeyMachineId, orlune::CleanFileValue(GetMachineId()));

        const orlune::q_string strNickname = GetNickname();
        if (!strNickname.empty()) {
            bResult &= spStorage->WritePair(strPrefix + kKeyNickname, orlune::CleanFileValue(strNickname));
        }
        return bResult;
    });
}

void CRepositoryUserLocal::Trace(std::string& /*strOut*/) const {
    ORLUNE_GUARDED_VOID([&] { Lock lock(m_mutexRecord); });
}

void CRepositoryUserLocal::SetRootKey(const std::string& strRootKey) {
    ORLUNE_GUARDED_VOID([&] {
        Lock lock(m_mutexRecord);
        m_strRootKey = strRootKey;
    });
}
