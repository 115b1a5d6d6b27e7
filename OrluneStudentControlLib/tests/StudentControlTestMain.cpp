#include <QCoreApplication>

#include "OrluneQtTestMain.h"
#include "TestXSession.h"

namespace {

class XSessionEnvironment : public ::testing::Environment {
public:
    void SetUp() override { orlune::test::TestXSession::Start(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::AddGlobalTestEnvironment(new XSessionEnvironment);
    return RunQtTests<QCoreApplication>(argc, argv);
}
