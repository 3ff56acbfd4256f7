<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>KrombyApp</name>
    <message>
        <source>Kromby %1</source>
        <translation>Kromby %1</translation>
    </message>
    <message>
        <source>精灵动画查看与调色工具</source>
        <translation>Sprite viewer and recolouring tool</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>FILE</translation>
    </message>
    <message>
        <source>启动时打开的精灵文件（.was、.wap、.tcp）</source>
        <translation>A sprite file to open at start (.was, .wap, .tcp).</translation>
    </message>
</context>
<context>
    <name>KrombyMessages</name>
    <message>
        <source>错误的文件标识！</source>
        <translation>Wrong file signature!</translation>
    </message>
    <message>
        <source>错误的文件版本，请与作者联系！</source>
        <translation>Unknown file version, please contact the author!</translation>
    </message>
    <message>
        <source>错误的精灵数或帧数！</source>
        <translation>Wrong number of directions or frames!</translation>
    </message>
    <message>
        <source>精灵数或帧数太大，无法加载（共 %1 帧）</source>
        <translation>Too many directions or frames to load (%1 frames in all)</translation>
    </message>
    <message>
        <source>第%1帧超出可加载的像素总数</source>
        <translation>Frame %1 goes beyond the number of pixels that can be loaded</translation>
    </message>
    <message>
        <source>文件不完整：只有 %1 字节，至少需要 %2 字节</source>
        <translation>The file is incomplete: %1 bytes, at least %2 are needed</translation>
    </message>
    <message>
        <source>第%1行遇到错误数据啦！</source>
        <translation>Bad data in row %1!</translation>
    </message>
    <message>
        <source>第%1帧的尺寸无效：%2 × %3</source>
        <translation>Frame %1 has an invalid size: %2 × %3</translation>
    </message>
    <message>
        <source>第%1帧太大，无法加载：%2 × %3</source>
        <translation>Frame %1 is too large to load: %2 × %3</translation>
    </message>
    <message>
        <source>没加载图片，画什么啊！</source>
        <translation>No image is loaded, there is nothing to draw!</translation>
    </message>
    <message>
        <source>没有第%1张图片，没法画！</source>
        <translation>There is no image %1 to draw!</translation>
    </message>
    <message>
        <source>只有0~255号调色板是可用的!</source>
        <translation>Only palette entries 0 to 255 can be used!</translation>
    </message>
    <message>
        <source>图片尺寸 %1 × %2 太大，无法导出为TGA</source>
        <translation>The image size %1 × %2 is too large to export as TGA</translation>
    </message>
    <message>
        <source>图片尺寸 %1 × %2 太大，无法导出</source>
        <translation>The image size %1 × %2 is too large to export</translation>
    </message>
    <message>
        <source>图片尺寸 %1 × %2 太大，无法导出为GIF</source>
        <translation>The image size %1 × %2 is too large to export as GIF</translation>
    </message>
    <message>
        <source>这不是有效的配色方案！</source>
        <translation>This is not a valid colour scheme!</translation>
    </message>
    <message>
        <source>这可不是有效的调色板配置文件哦！</source>
        <translation>This is not a valid palette library file!</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>&apos;%1&apos; is not a valid integer value</translation>
    </message>
    <message>
        <source>找不到调色板文件夹：%1</source>
        <translation>Palette folder not found: %1</translation>
    </message>
    <message>
        <source>内存不足</source>
        <translation>Out of memory</translation>
    </message>
    <message>
        <source>未知错误</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>no command given</source>
        <translation>no command given</translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos;</source>
        <translation>unknown command &apos;%1&apos;</translation>
    </message>
    <message>
        <source>&apos;%1&apos; takes FILE and OUT</source>
        <translation>&apos;%1&apos; takes FILE and OUT</translation>
    </message>
    <message>
        <source>&apos;%1&apos; takes one FILE</source>
        <translation>&apos;%1&apos; takes one FILE</translation>
    </message>
    <message>
        <source>--scheme needs a file</source>
        <translation>--scheme needs a file</translation>
    </message>
    <message>
        <source>&apos;info&apos; takes no scheme</source>
        <translation>&apos;info&apos; takes no scheme</translation>
    </message>
    <message>
        <source>cannot write to standard output: %1</source>
        <translation>cannot write to standard output: %1</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>unexpected failure</source>
        <translation>unexpected failure</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 needs a value</translation>
    </message>
    <message>
        <source>&apos;%1&apos; takes no %2</source>
        <translation>&apos;%1&apos; takes no %2</translation>
    </message>
    <message>
        <source>unknown format &apos;%1&apos; (tga, png, apng, gif or sheet)</source>
        <translation>unknown format &apos;%1&apos; (tga, png, apng, gif or sheet)</translation>
    </message>
    <message>
        <source>--scale takes a whole number from 1 to 8, not &apos;%1&apos;</source>
        <translation>--scale takes a whole number from 1 to 8, not &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--delay takes a positive whole number of ms, not &apos;%1&apos;</source>
        <translation>--delay takes a positive whole number of ms, not &apos;%1&apos;</translation>
    </message>
</context>
<context>
    <name>TAboutForm</name>
    <message>
        <source>关于 Kromby%1 正式版</source>
        <translation>About Kromby %1</translation>
    </message>
    <message>
        <source>Kromby Version %1</source>
        <translation>Kromby Version %1</translation>
    </message>
    <message>
        <source>作者：Tovik</source>
        <translation>Author: Tovik</translation>
    </message>
    <message>
        <source>精灵动画查看与调色工具</source>
        <translation>Sprite viewer and recolouring tool</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>TExportDialog</name>
    <message>
        <source>TGA 图片组</source>
        <translation>TGA images</translation>
    </message>
    <message>
        <source>TGA图片组导出完毕！</source>
        <translation>TGA images exported!</translation>
    </message>
    <message>
        <source>PNG 图片组</source>
        <translation>PNG images</translation>
    </message>
    <message>
        <source>PNG图片组导出完毕！</source>
        <translation>PNG images exported!</translation>
    </message>
    <message>
        <source>APNG 动画（每个方向一个）</source>
        <translation>APNG animations (one per direction)</translation>
    </message>
    <message>
        <source>APNG动画导出完毕！</source>
        <translation>APNG animations exported!</translation>
    </message>
    <message>
        <source>GIF 动画（每个方向一个）</source>
        <translation>GIF animations (one per direction)</translation>
    </message>
    <message>
        <source>GIF动画导出完毕！</source>
        <translation>GIF animations exported!</translation>
    </message>
    <message>
        <source>精灵表（PNG + JSON）</source>
        <translation>Sprite sheet (PNG + JSON)</translation>
    </message>
    <message>
        <source>精灵表导出完毕！</source>
        <translation>Sprite sheet exported!</translation>
    </message>
    <message>
        <source>导出为</source>
        <translation>Export As</translation>
    </message>
    <message>
        <source>格式：</source>
        <translation>Format:</translation>
    </message>
    <message>
        <source>放大倍数：</source>
        <translation>Scale:</translation>
    </message>
    <message>
        <source>帧间隔（毫秒）：</source>
        <translation>Frame delay (ms):</translation>
    </message>
    <message>
        <source>输出文件夹：</source>
        <translation>Output folder:</translation>
    </message>
    <message>
        <source>留空：与精灵文件放在同一文件夹</source>
        <translation>Leave empty for the sprite&apos;s own folder</translation>
    </message>
    <message>
        <source>浏览 ...</source>
        <translation>Browse ...</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>选择输出文件夹</source>
        <translation>Choose the Output Folder</translation>
    </message>
</context>
<context>
    <name>TInputForm</name>
    <message>
        <source>自定义分段</source>
        <translation>Custom Segments</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source>*.was;*.wap;*.tcp</source>
        <translation>Sprite files</translation>
    </message>
    <message>
        <source>*.*</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>*.was</source>
        <translation>WAS sprites</translation>
    </message>
    <message>
        <source>*.wap</source>
        <translation>WAP sprites</translation>
    </message>
    <message>
        <source>*.tcp</source>
        <translation>TCP sprites</translation>
    </message>
    <message>
        <source>*.wsln</source>
        <translation>Colour schemes</translation>
    </message>
    <message>
        <source>文件%1已存在<byte value="xd"/>是否覆盖？</source>
        <translation>The file %1 already exists.<byte value="xd"/>Do you want to replace it?</translation>
    </message>
    <message>
        <source>Kromby %1 正式版</source>
        <translation>Kromby %1</translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>打开(&amp;O)</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>保存(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>另存为(&amp;A)...</source>
        <translation>Save &amp;As...</translation>
    </message>
    <message>
        <source>导出提示开</source>
        <translation>Export Notice On</translation>
    </message>
    <message>
        <source>导出TGA组 ...</source>
        <translation>Export TGA Images ...</translation>
    </message>
    <message>
        <source>导出为 ...</source>
        <translation>Export As ...</translation>
    </message>
    <message>
        <source>导入配色方案</source>
        <translation>Import Colour Scheme</translation>
    </message>
    <message>
        <source>保存配色方案</source>
        <translation>Save Colour Scheme</translation>
    </message>
    <message>
        <source>关闭文件</source>
        <translation>Close File</translation>
    </message>
    <message>
        <source>退出程序(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>查看(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>深色背景(&amp;D)</source>
        <translation>&amp;Dark Background</translation>
    </message>
    <message>
        <source>神奇调色板(&amp;P)</source>
        <translation>Magic &amp;Palette</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>使用教程(&amp;T)</source>
        <translation>&amp;Tutorial</translation>
    </message>
    <message>
        <source>Tovik的Blog(&amp;E)</source>
        <translation>Tovik&apos;s &amp;Blog</translation>
    </message>
    <message>
        <source>关于 Kromby%1 正式版(&amp;A) ...</source>
        <translation>&amp;About Kromby %1 ...</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>另存为</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>梦幻调色板</source>
        <translation>Magic Palette</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>精灵数: %1</source>
        <translation>Directions: %1</translation>
    </message>
    <message>
        <source>帧数: %1</source>
        <translation>Frames: %1</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>保存完毕！</source>
        <translation>Saved!</translation>
    </message>
    <message>
        <source>TGA图片组导出完毕！</source>
        <translation>TGA images exported!</translation>
    </message>
    <message>
        <source>导出提示关</source>
        <translation>Export Notice Off</translation>
    </message>
    <message>
        <source>成功导入配色方案</source>
        <translation>Colour scheme imported</translation>
    </message>
    <message>
        <source>成功保存配色方案</source>
        <translation>Colour scheme saved</translation>
    </message>
    <message>
        <source>下一个文件</source>
        <translation>Next file</translation>
    </message>
    <message>
        <source>上一个文件</source>
        <translation>Previous file</translation>
    </message>
    <message>
        <source>最近打开的文件</source>
        <translation>Recent files</translation>
    </message>
    <message>
        <source>编辑(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>还原原始调色板</source>
        <translation>Reset to original palette</translation>
    </message>
    <message>
        <source>暂停/播放</source>
        <translation>Pause/Play</translation>
    </message>
    <message>
        <source>下一帧</source>
        <translation>Next frame</translation>
    </message>
    <message>
        <source>上一帧</source>
        <translation>Previous frame</translation>
    </message>
    <message>
        <source>加快</source>
        <translation>Faster</translation>
    </message>
    <message>
        <source>减慢</source>
        <translation>Slower</translation>
    </message>
    <message>
        <source>正常速度</source>
        <translation>Normal speed</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>原始大小</source>
        <translation>Actual size</translation>
    </message>
    <message>
        <source>对比原色(按住B)</source>
        <translation>Original colours (hold B)</translation>
    </message>
    <message>
        <source>调色板视图</source>
        <translation>Palette view</translation>
    </message>
    <message>
        <source>速度 %1×</source>
        <translation>Speed %1×</translation>
    </message>
    <message>
        <source>暂停 第%1/%2帧</source>
        <translation>Paused, frame %1/%2</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>撤销 %1</source>
        <translation>Undo %1</translation>
    </message>
    <message>
        <source>重做 %1</source>
        <translation>Redo %1</translation>
    </message>
</context>
<context>
    <name>TPalForm</name>
    <message>
        <source>1号分段</source>
        <translation>Segment 1</translation>
    </message>
    <message>
        <source>2号分段</source>
        <translation>Segment 2</translation>
    </message>
    <message>
        <source>3号分段</source>
        <translation>Segment 3</translation>
    </message>
    <message>
        <source>4号分段</source>
        <translation>Segment 4</translation>
    </message>
    <message>
        <source>神奇调色板</source>
        <translation>Magic Palette</translation>
    </message>
    <message>
        <source>分段</source>
        <translation>Segments</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>&lt;&lt;</source>
        <translation>&lt;&lt;</translation>
    </message>
    <message>
        <source>LoadPP</source>
        <translation>LoadPP</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>神奇调色板 - 默认</source>
        <translation>Magic Palette - Default</translation>
    </message>
    <message>
        <source>&gt;&gt;</source>
        <translation>&gt;&gt;</translation>
    </message>
    <message>
        <source>神奇调色板 - %1</source>
        <translation>Magic Palette - %1</translation>
    </message>
    <message>
        <source>调节第%1个滑块</source>
        <translation>Move slider %1</translation>
    </message>
    <message>
        <source>输入第%1个数值</source>
        <translation>Type value %1</translation>
    </message>
    <message>
        <source>选择配色</source>
        <translation>Pick library colours</translation>
    </message>
    <message>
        <source>载入调色板库</source>
        <translation>Load palette library</translation>
    </message>
    <message>
        <source>自定义分段</source>
        <translation>Custom segments</translation>
    </message>
</context>
<context>
    <name>TPalView</name>
    <message>
        <source>调色板</source>
        <translation>Palette</translation>
    </message>
    <message>
        <source>原始</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>当前</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>%1号: %2</source>
        <translation>No. %1: %2</translation>
    </message>
</context>
<context>
    <name>TWpalDialog</name>
    <message>
        <source>神奇调色板</source>
        <translation>Magic Palette</translation>
    </message>
    <message>
        <source>梦幻调色板</source>
        <translation>Dream</translation>
    </message>
    <message>
        <source>大话调色板</source>
        <translation>Tales</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>请先选择你需要的配置文件！</source>
        <translation>Please choose a palette library first!</translation>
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
