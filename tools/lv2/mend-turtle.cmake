# Mends the turtle that JUCE 7.0.5's LV2 client writes into the bundle after each link, where a
# validator against the LV2 schemas finds faults (tools/lv2/check-bundle.sh):
# - the preset of the plug-in's one program sets a state property that no file defines;
# - the editor's description lists a feature (ui:noUserResize) as extension data and an extension
#   (opts:interface) as an optional feature; hosts ask the editor at run time and never read these;
# - the plug-in names its maintainer's home page and mail box by empty URIs, which resolve to the
#   turtle file itself, so a host would show that file as the author's address.
# Every change is checked, so that another JUCE, writing other turtle, fails the build here instead
# of shipping turtle half mended. Run after the helper: cmake -DBUNDLE=<path to the .lv2> -P this.

if(NOT BUNDLE)
    message(FATAL_ERROR "mend-turtle.cmake needs -DBUNDLE=<bundle folder>")
endif()

function(mend file old new)
    file(READ "${BUNDLE}/${file}" text)
    string(FIND "${text}" "${old}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${BUNDLE}/${file} no longer holds what is mended here:\n${old}")
    endif()
    string(REPLACE "${old}" "${new}" text "${text}")
    file(WRITE "${BUNDLE}/${file}" "${text}")
endfunction()

file(READ "${BUNDLE}/manifest.ttl" manifest)
string(REGEX MATCH "state:state \\[ <([^>]+:Program)>" program "${manifest}")
if(NOT program)
    message(FATAL_ERROR "${BUNDLE}/manifest.ttl has no preset that sets a program")
endif()
set(programUri "${CMAKE_MATCH_1}")
file(APPEND "${BUNDLE}/manifest.ttl" "
@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .

<${programUri}>
	a rdf:Property ;
	rdfs:label \"program\" ;
	rdfs:comment \"The index of the plug-in's program that a preset selects.\" ;
	rdfs:range xsd:int .
")

mend(ui.ttl "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;" "\t\topts:interface ,\n\t\tui:resize ;")
mend(ui.ttl "\t\tui:resize ,\n\t\topts:interface ,\n\t\topts:options ;" "\t\tui:resize ,\n\t\topts:options ;")

mend(dsp.ttl "\t\tfoaf:homepage <> ;\n\t\tfoaf:mbox <> ;\n" "")
