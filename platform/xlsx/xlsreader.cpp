// zorvel-xls FILE: reads the first sheet of an .xls through FreeXL and writes the answer
// (platform/xlsx/biffanswer.cpp) on its standard output. The programs run it for every .xls,
// so that a fault of the library ends this process only.

#include <sys/resource.h>

#include <cstdio>
#include <new>

#include <QFile>

#include "platform/xlsx/workbook.h"
#include "platform/xlsx/workbook_p.h"

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zorvel-xls FILE.xls\n");
        return 2;
    }
#if !defined(__SANITIZE_ADDRESS__)
    // A damaged file must not make the library take the machine's memory (the sanitizer
    // reserves far more address space than this, so not under it).
    const rlimit memory { 2048ULL * 1024 * 1024, 2048ULL * 1024 * 1024 };
    setrlimit(RLIMIT_AS, &memory);
#endif
    QByteArray answer;
    try {
        Xlsx::Workbook book;
        Xlsx::Detail::readBiff(QFile::decodeName(argv[1]), book);
        answer = Xlsx::Detail::encodeAnswer(book);
    } catch (const Xlsx::Error &error) {
        answer = Xlsx::Detail::encodeAnswer(error);
    } catch (const std::bad_alloc &) {
        answer = Xlsx::Detail::encodeAnswer(Xlsx::Error(Xlsx::Error::Kind::TooLarge, u"out of memory"_s));
    }
    if (std::fwrite(answer.constData(), 1, static_cast<size_t>(answer.size()), stdout)
            != static_cast<size_t>(answer.size())
        || std::fflush(stdout) != 0)
        return 1;
    return 0;
}
