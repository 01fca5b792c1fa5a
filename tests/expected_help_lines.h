// The help box's 21 lines as a reader sees them, in UTF-8, typed independently of the
// Shift-JIS bytes the program holds. Shared by the suites that read the box back.
#pragma once

// clang-format off
inline constexpr const char* kExpectedHelpLines[] = {
    "ZEKUCODE VER 1.30 for PS-ZEKU VER3.2 ",
    "",
    " ex. DCODE ",
    "D01F1234,1234 comment",
    "801F1238,4321 comment",
    "",
    "ex. NORMAL CODE",
    "801F1234,1234 test1",
    "301F1233,0012 test2",
    "",
    "#801F1234,4321 区切り記号,が9文字目でないとコメント行となる",
    "アドレス８桁 ,（カンマ） データ４桁　それ以外は無視または誤書込",
    "サポート 80,30,81,82,31,32,50,D0,D1,D2,D3 E0,E1,E2,E3",
    "81/31->AND 82/32->OR   比較コードは４個まで連続可能",
    "AUTORUN  [  ]秒  チェックすると指定した時間ごとコードを実行します",
    "FILE WRITE------FILEで指定されたファイル名でコード欄をファイルに保存します",
    "FILE READ-------FILEで指定されたファイルをコード欄にロードします",
    "CODE SET--------コードを実行します",
    "CODE CLEAR------コード欄をクリアします",
    "HELP------------本ヘルプです",
    "LPT-------------プリンタポート番号を指定します。",
};
// clang-format on
