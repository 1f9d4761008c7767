#pragma once
// A template whose rows all land on one spot: a master band of no height
// carrying `barcodes` Code 128 barcodes of the row's field "n" of dataset
// "D", on a 100 x 60 mm page. Shared by the object bound's test and its
// benchmark.
#include <QByteArray>
#include <QString>

namespace zk::test {

inline QByteArray barcodesOnABandOfNoHeight(int barcodes)
{
    QString objects;
    for (int i = 0; i < barcodes; ++i)
        objects +=
            QStringLiteral("<TfrxBarCodeView Name=\"B%1\" Left=\"%2\" Top=\"%3\" Width=\"120\" "
                           "Height=\"40\" BarType=\"bcCode128\" Expression=\"&lt;D.&quot;n&quot;&gt;\" "
                           "ShowText=\"True\"/>")
                .arg(i)
                .arg((i % 10) * 30)
                .arg((i / 10) * 20);
    return QStringLiteral("<TfrxReport><TfrxReportPage Name=\"P\" PaperWidth=\"100\" PaperHeight=\"60\" "
                          "PaperSize=\"256\"><TfrxMasterData Name=\"M\" Height=\"0\" DataSet=\"D\">%1"
                          "</TfrxMasterData></TfrxReportPage></TfrxReport>")
        .arg(objects)
        .toUtf8();
}

} // namespace zk::test
