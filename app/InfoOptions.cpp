/*
 * Turns a first argument of --help or --version into text on standard output and an exit status.
 * AnswerInfoOption picks the text, Print writes it and turns the outcome into the status, and the
 * bool result tells main whether to end there or try the next option. Nothing here needs a
 * QApplication, since main calls it before making one.
 */
#include "app/InfoOptions.h"

#include "platform/StandardStreams.h"
#include "usr/ReadMeFile.h"

#include <QByteArray>
#include <cstring>

namespace app {
namespace {

// The synopsis and status lines restate what the other options do, so a change to --compare,
// --history or their statuses has to be made here too.
const char kUsageText[] =
    "使い方: Morvik [フォルダ [/S | /SE]]\n"
    "        Morvik --help | --version\n"
    "        Morvik --compare 前回.txt 今回.txt\n"
    "        Morvik --history [--png 画像.png] 結果一覧.txt|フォルダ...\n"
    "\n"
    "フォルダの中のサブフォルダごとに、使っている容量とファイル数を集計します。\n"
    "\n"
    "  フォルダ    そのフォルダを開いて起動します。\n"
    "  /S          起動後すぐにディスク上のサイズを集計し、結果一覧を\n"
    "              YYYY-MMDD_hhmmss.txt として保存して、そのパスを表示します。\n"
    "  /SE         /S と同じ処理のあと、20 秒のカウントダウンを経てシステムの電源を切ります。\n"
    "              カウントダウン中にどちらかの開始ボタンを押すと中止します。\n"
    "  --help      この説明を表示して終了します。\n"
    "  --version   バージョンを表示して終了します。\n"
    "  --compare   保存した二つの結果一覧を比べ、フォルダごとの増減をタブ区切りで表示します\n"
    "              (増えた順)。\n"
    "  --history   保存した結果一覧をつないで、フォルダごとのバイト数の推移をタブ区切りで\n"
    "              表示します。フォルダを渡すと、そこに保存された一覧をすべて読みます。\n"
    "  --png 画像.png\n"
    "              (--history のあとに) 上位 10 フォルダとその他のグラフを PNG 画像に描きます。\n"
    "\n"
    "/S と /SE の大文字・小文字は区別しません。ディスプレイがないとき (cron など) は\n"
    "ウィンドウを出さずに集計し、保存が済むと終了します。\n"
    "\n"
    "結果一覧はプログラムと同じフォルダに保存します。インストールしたプログラムや、\n"
    "そのフォルダに書き込めないときは、ドキュメントフォルダの Morvik/ に保存します。\n"
    "\n"
    "終了ステータス: 0 正常終了。1 フォルダが存在しない、スイッチが違う、\n"
    "結果一覧を保存できなかった、電源を切る要求が拒否された、など。\n"
    "2 --compare や --history に渡したファイルが結果一覧ではない、または読めない。\n"
    "\n"
    "詳しくは man -L ja Morvik (英語版は man Morvik) をご覧ください。\n";

const char kReadMeLabel[] = "説明書: ";

// Literals are joined at compile time, so MORVIK_VERSION must itself expand to a quoted string.
const char kVersionText[] = "Morvik " MORVIK_VERSION "\n";

// The usage, then where the ReadMe is, when there is one.
QByteArray UsageText()
{
    QByteArray text(kUsageText);
    const QByteArray readMe = usr::FoundReadMePath();
    if (!readMe.isEmpty())
        text += kReadMeLabel + readMe + '\n';
    return text;
}

int Print(const QByteArray& text)
{
    return platform::WriteToStandardStream(platform::StandardStream::Output, text) ? 0 : 1;
}

}  // namespace

bool AnswerInfoOption(int argc, char** argv, int& status)
{
    // Without this check strcmp could be handed the null pointer that ends argv.
    if (argc < 2)
        return false;
    // Only argv[1] is compared, whole and case-sensitively: "--help x" still prints the usage,
    // while "--HELP" falls through.
    if (std::strcmp(argv[1], "--help") == 0) {
        status = Print(UsageText());
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        status = Print(kVersionText);
        return true;
    }
    // status stays as the caller set it.
    return false;
}

}  // namespace app
