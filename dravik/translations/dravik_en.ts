<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>关于 Dravik</source>
        <translation>About Dravik</translation>
    </message>
    <message>
        <source>Dravik %1 版</source>
        <translation>Dravik version %1</translation>
    </message>
    <message>
        <source>v3d_cache 提取工具</source>
        <translation>v3d_cache extractor</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CDravikApp</name>
    <message>
        <source>v3d_cache 提取工具</source>
        <translation>v3d_cache extractor</translation>
    </message>
</context>
<context>
    <name>CDravikDlg</name>
    <message>
        <source>游戏目录:(经典版选择游戏所在目录,唯美版选择vmres目录)</source>
        <translation>Game folder (classic: the game&apos;s folder; enhanced: its vmres folder):</translation>
    </message>
    <message>
        <source>导出目录:(建议选择NTFS分区上的目录)</source>
        <translation>Export folder (best on an NTFS partition):</translation>
    </message>
    <message>
        <source>请按照说明文档操作			Dravik 开发组</source>
        <translation>Please follow the manual			The Dravik team</translation>
    </message>
    <message>
        <source>关于 Dravik(&amp;A)...</source>
        <translation>&amp;About Dravik...</translation>
    </message>
    <message>
        <source>请选择游戏目录:</source>
        <translation>Choose the game folder:</translation>
    </message>
    <message>
        <source>请选择导出目录:</source>
        <translation>Choose the export folder:</translation>
    </message>
    <message>
        <source>请先选择游戏目录！</source>
        <translation>Please choose the game folder first!</translation>
    </message>
    <message>
        <source>请先选择导出目录！</source>
        <translation>Please choose the export folder first!</translation>
    </message>
    <message>
        <source>完毕！</source>
        <translation>Done!</translation>
    </message>
    <message>
        <source>
已写出 %1 个图像，记录了 %2 个错误，详见日志：%3</source>
        <translation>
%1 images written, %2 errors logged; see the log: %3</translation>
    </message>
    <message>
        <source>
已写出 %1 个图像，发生了 %2 个错误（日志无法创建）</source>
        <translation>
%1 images written, %2 errors (the log could not be created)</translation>
    </message>
    <message>
        <source>
日志：%1</source>
        <translation>
Log: %1</translation>
    </message>
    <message>
        <source>
日志写入失败，内容不完整：%1</source>
        <translation>
The log could not be written and is incomplete: %1</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>格式:</source>
        <translation>Format:</translation>
    </message>
    <message>
        <source>跳过已有文件</source>
        <translation>Skip existing files</translation>
    </message>
    <message>
        <source>%1/%2 个图像，当前：%3，错误：%4</source>
        <translation>%1/%2 images, now %3, errors: %4</translation>
    </message>
    <message>
        <source>已导出 %1 个图像（跳过 %2 个，错误 %3 个），用时 %4 秒，每秒 %5 个</source>
        <translation>Exported %1 images (%2 skipped, %3 errors) in %4 s, %5 images/s</translation>
    </message>
    <message>
        <source>已取消。</source>
        <translation>Cancelled. </translation>
    </message>
    <message>
        <source>已取消！</source>
        <translation>Cancelled!</translation>
    </message>
</context>
<context>
    <name>UiLanguage</name>
    <message>
        <source>显示这些说明，然后退出。</source>
        <translation>Show this help and quit.</translation>
    </message>
    <message>
        <source>显示版本号，然后退出。</source>
        <translation>Show the version and quit.</translation>
    </message>
    <message>
        <source>界面语言：zh（中文）或 en（英文）。</source>
        <translation>Interface language: zh (Chinese) or en (English).</translation>
    </message>
    <message>
        <source>不支持的界面语言：%1（可选 zh 或 en）</source>
        <translation>Unsupported interface language: %1 (zh or en)</translation>
    </message>
    <message>
        <source>用 %1 --help 查看可用的选项。</source>
        <translation>Run %1 --help to see the options.</translation>
    </message>
</context>
</TS>
