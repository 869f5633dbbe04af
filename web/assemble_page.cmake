# Puts the page together: the template with the style sheet, the engine's
# module (its wasm inside) and the page's scripts written inline, so that
# one file works from file:// and from any server.
#   cmake -DPAGE_DIR=... -DMODULE=... -DOUT=... -P assemble_page.cmake
file(READ ${PAGE_DIR}/index.html page)
file(READ ${PAGE_DIR}/style.css style)
set(scripts "")
foreach(part ${MODULE} ${PAGE_DIR}/engine.js ${PAGE_DIR}/view.js ${PAGE_DIR}/fields.js ${PAGE_DIR}/costs.js ${PAGE_DIR}/app.js)
  file(READ ${part} text)
  # A script element ends at the first "</script", wherever it stands.
  string(REPLACE "</script" "<\\/script" text "${text}")
  string(APPEND scripts "<script>\n${text}\n</script>\n")
endforeach()
string(REPLACE "<!-- @STYLE -->" "<style>\n${style}</style>" page "${page}")
string(REPLACE "<!-- @SCRIPTS -->" "${scripts}" page "${page}")
file(WRITE ${OUT}.tmp "${page}")
file(RENAME ${OUT}.tmp ${OUT})
