#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IOrluneClassroomManager.h"
#include "OrluneLogger.h"

// What every repository answers alike from the classrooms it holds by id
// behind one lock: adding and removing (the derived repository says how a
// classroom is stored and removed), lookup and filtered listing. Log lines
// read "<class>::<operation> - <reason>" with the derived repository's
// class name.
class CRepositoryManagerBase : public IOrluneClassroomManager {
public:
    bool AddClassroom(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom) override;
    bool RemoveClassroom(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom) override;
    bool RemoveClassroom(const std::string& strId) override;
    bool GetClassroom(const std::string& strId, std::shared_ptr<IOrluneEntityClassroom>& spClassroom) const override;
    bool GetClassrooms(Filter eFilter,
                       std::vector<std::shared_ptr<IOrluneEntityClassroom>>& vecClassrooms) const override;

protected:
    using ClassroomPtr = std::shared_ptr<IOrluneEntityClassroom>;

    // szClassName must live as long as the repository (a literal);
    // bWarnMissing makes GetClassroom warn about an id it does not hold.
    CRepositoryManagerBase(const char* szClassName, bool bWarnMissing);

    // Both run with m_mutex already held by the calling operation. The
    // classroom is not null; the id is passed on unchecked.
    virtual bool AddToStorage(const ClassroomPtr& spClassroom) = 0;
    virtual bool RemoveFromStorage(const std::string& strId) = 0;

    void LogFailure(orlune::log_severity_level eLevel, const char* szOperation, const std::string& strReason) const;

    // Guards the table and whatever a derived repository keeps beside it.
    mutable std::mutex m_mutex;
    std::map<std::string, ClassroomPtr> m_mapClassrooms;

private:
    const char* m_szClassName;
    bool m_bWarnMissing;
};
