#include <gtest/gtest.h>

#include <QMdiArea>
#include <QWidget>

#include "desk/common/UnitForms.h"

TEST(Forms, FormExistsFindsWindowsByName) {
    EXPECT_FALSE(FormExists(QStringLiteral("frmProgress")));
    {
        QWidget form;
        form.setObjectName(QStringLiteral("frmProgress"));
        QWidget child(&form);
        child.setObjectName(QStringLiteral("frmBakenNavi")); // a control, not a form
        EXPECT_TRUE(FormExists(QStringLiteral("frmProgress"))); // hidden forms count
        EXPECT_FALSE(FormExists(QStringLiteral("frmprogress")));
        EXPECT_FALSE(FormExists(QStringLiteral("frmBakenNavi")));
    }
    EXPECT_FALSE(FormExists(QStringLiteral("frmProgress")));
    // A form shown as an MDI child counts too.
    QMdiArea area;
    auto *navi = new QWidget;
    navi->setObjectName(QStringLiteral("frmBakenNavi"));
    area.addSubWindow(navi);
    EXPECT_TRUE(FormExists(QStringLiteral("frmBakenNavi")));
}
